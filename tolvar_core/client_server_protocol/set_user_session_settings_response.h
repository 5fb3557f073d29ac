#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The request id and the error alone; defined in
// set_user_session_settings_request.cpp, so its log lines name that file.
class SetUserSessionSettingsResponse : public Response {
    TOLVAR_RESPONSE(SetUserSessionSettingsResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
