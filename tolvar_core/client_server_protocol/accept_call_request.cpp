/*
 * Defines the accept-call message pair; only the request carries a field.
 */
#include "client_server_protocol/accept_call_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(AcceptCallRequest)
TOLVAR_DEFINE_MESSAGE(AcceptCallResponse)
} // namespace client_server_protocol
