/*
 * Generates the event's message code from its one field, the options record.
 */
#include "client_server_protocol/server_ssl_options_changed_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(ServerSslOptionsChangedEvent)
} // namespace client_server_protocol
