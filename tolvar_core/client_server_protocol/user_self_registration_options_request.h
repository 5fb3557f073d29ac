#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for the self-registration options.
class UserSelfRegistrationOptionsRequest : public Request {
    TOLVAR_REQUEST(UserSelfRegistrationOptionsRequest, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
