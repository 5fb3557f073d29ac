#include "client_server_protocol/set_voip_device_token_request.h"

#include "client_server_protocol/set_voip_device_token_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SetVoIPDeviceTokenRequest)
TOLVAR_DEFINE_MESSAGE(SetVoIPDeviceTokenResponse)
} // namespace client_server_protocol
