/*
 * Generates the event's message code from its one field, the explanation.
 */
#include "client_server_protocol/server_error_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(ServerErrorEvent)
} // namespace client_server_protocol
