/*
 * Generates the event's message code from the field list in its header.
 */
#include "client_server_protocol/remote_control_enabled_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(RemoteControlEnabledEvent)
} // namespace client_server_protocol
