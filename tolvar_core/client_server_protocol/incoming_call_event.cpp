/*
 * Compiles the call event's read, write, text and clone functions.
 */
#include "client_server_protocol/incoming_call_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(IncomingCallEvent)
} // namespace client_server_protocol
