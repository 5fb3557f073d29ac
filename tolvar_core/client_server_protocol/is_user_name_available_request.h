#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks, before any login, whether a user name can still be taken.
class IsUserNameAvailableRequest : public Request {
#define IS_USER_NAME_AVAILABLE_REQUEST_FIELDS(F) F(userName, "m_userName", wire::String)
    TOLVAR_REQUEST(IsUserNameAvailableRequest, IS_USER_NAME_AVAILABLE_REQUEST_FIELDS, MessageOption::NoRequestIdInText)
};

} // namespace client_server_protocol
