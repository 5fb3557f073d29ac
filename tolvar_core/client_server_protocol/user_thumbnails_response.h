#pragma once

#include "client_server_protocol/impl/user_thumbnail_codec.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// User id to thumbnail bytes, as a count and then one Int64 and ByteArray
// pair per user in ascending id. No error element on the wire; the text
// shows the number of entries only.
class UserThumbnailsResponse : public Response {
#define USER_THUMBNAILS_RESPONSE_FIELDS(F) \
    F(userThumbnails, "m_userThumbnails.count()", wire::Length<wire::UserThumbnailPairs>)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(UserThumbnailsResponse, USER_THUMBNAILS_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
