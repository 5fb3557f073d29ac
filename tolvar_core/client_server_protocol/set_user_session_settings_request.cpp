#include "client_server_protocol/set_user_session_settings_request.h"

#include "client_server_protocol/set_user_session_settings_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SetUserSessionSettingsRequest)
TOLVAR_DEFINE_MESSAGE(SetUserSessionSettingsResponse)
} // namespace client_server_protocol
