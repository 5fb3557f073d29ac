/*
 * Defines CallAcceptedEvent's members, with the call id as sole field.
 */
#include "client_server_protocol/call_accepted_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(CallAcceptedEvent)
} // namespace client_server_protocol
