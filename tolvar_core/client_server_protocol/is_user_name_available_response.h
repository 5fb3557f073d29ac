#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Whether a new user may take the name. The error stays in memory.
class IsUserNameAvailableResponse : public Response {
#define IS_USER_NAME_AVAILABLE_RESPONSE_FIELDS(F) F(isUserNameAvailable, "m_isUserNameAvailable", wire::Bool)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(IsUserNameAvailableResponse, IS_USER_NAME_AVAILABLE_RESPONSE_FIELDS,
                                          MessageOption::None)
};

} // namespace client_server_protocol
