/*
 * Defines CallEndedEvent's members: the call id, then the reason.
 */
#include "client_server_protocol/call_ended_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(CallEndedEvent)
} // namespace client_server_protocol
