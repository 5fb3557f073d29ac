#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// An administrator creates an account with its initial password in clear
// text; the text shows the password's length only.
class CreateUserRequest : public Request {
#define CREATE_USER_REQUEST_FIELDS(F) \
    F(userName, "m_userName", wire::String) \
    F(password, "m_password.length()", wire::SecretLength<wire::String>)
    TOLVAR_REQUEST(CreateUserRequest, CREATE_USER_REQUEST_FIELDS, MessageOption::NoRequestIdInText)
};

} // namespace client_server_protocol
