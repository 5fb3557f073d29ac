#include "client_server_protocol/set_user_status_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SetUserStatusRequest)
TOLVAR_DEFINE_MESSAGE(SetUserStatusResponse)
} // namespace client_server_protocol
