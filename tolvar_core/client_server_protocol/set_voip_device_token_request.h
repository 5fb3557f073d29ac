#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The device token to which VoIP pushes for the sending session go; any text.
class SetVoIPDeviceTokenRequest : public Request {
#define SET_VOIP_DEVICE_TOKEN_REQUEST_FIELDS(F) F(voIPDeviceToken, "m_voIPDeviceToken", wire::String)
    TOLVAR_REQUEST(SetVoIPDeviceTokenRequest, SET_VOIP_DEVICE_TOKEN_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
