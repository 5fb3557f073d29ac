#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for a user's full picture unless the client's copy, last modified at
// the given time, is current.
class UserPictureRequest : public Request {
#define USER_PICTURE_REQUEST_FIELDS(F) \
    F(userId, "m_userId", wire::Int64) \
    F(userPictureLastModifiedUtcMillis, "m_userPictureLastModifiedUtcMillis", wire::Int64)
    TOLVAR_REQUEST(UserPictureRequest, USER_PICTURE_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
