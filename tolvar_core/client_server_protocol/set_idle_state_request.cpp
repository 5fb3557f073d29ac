/*
 * Defines the idle-state request and its response, with no hand-written methods.
 */
#include "client_server_protocol/set_idle_state_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SetIdleStateRequest)
TOLVAR_DEFINE_MESSAGE(SetIdleStateResponse)
} // namespace client_server_protocol
