#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Defined in set_user_self_registration_options_request.cpp, so its log lines name that file.
class SetUserSelfRegistrationOptionsResponse : public Response {
    TOLVAR_RESPONSE(SetUserSelfRegistrationOptionsResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
