#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for the picture thumbnails of these users. The text shows the number of ids only.
class UserThumbnailsRequest : public Request {
#define USER_THUMBNAILS_REQUEST_FIELDS(F) F(userIds, "m_userIds.size()", wire::Length<wire::Int64Vector>)
    TOLVAR_REQUEST(UserThumbnailsRequest, USER_THUMBNAILS_REQUEST_FIELDS, MessageOption::NoRequestIdInText)
};

} // namespace client_server_protocol
