/*
 * Defines the presence-status request and its response, with no hand-written methods.
 */
#include "client_server_protocol/set_presence_status_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SetPresenceStatusRequest)
TOLVAR_DEFINE_MESSAGE(SetPresenceStatusResponse)
} // namespace client_server_protocol
