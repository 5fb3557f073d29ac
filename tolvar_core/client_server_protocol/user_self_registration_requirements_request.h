#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks, before any login, what self-registration requires.
class UserSelfRegistrationRequirementsRequest : public Request {
    TOLVAR_REQUEST(UserSelfRegistrationRequirementsRequest, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
