#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Defined in set_voip_device_token_request.cpp, so its log lines name that file.
class SetVoIPDeviceTokenResponse : public Response {
    TOLVAR_RESPONSE(SetVoIPDeviceTokenResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
