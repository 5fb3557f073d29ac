#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Changes an account's password; both passwords travel in clear text and the
// text shows their lengths only. The server checks the current one only when
// the sender is no administrator.
class SetUserPasswordRequest : public Request {
#define SET_USER_PASSWORD_REQUEST_FIELDS(F) \
    F(userId, "m_userId", wire::Int64) \
    F(currentPassword, "m_currentPassword.length()", wire::SecretLength<wire::String>) \
    F(newPassword, "m_newPassword.length()", wire::SecretLength<wire::String>)
    TOLVAR_REQUEST(SetUserPasswordRequest, SET_USER_PASSWORD_REQUEST_FIELDS, MessageOption::NoRequestIdInText)
};

} // namespace client_server_protocol
