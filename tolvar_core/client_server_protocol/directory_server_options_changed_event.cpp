/*
 * Defines the functions of the event that carries changed directory server options.
 */
#include "client_server_protocol/directory_server_options_changed_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(DirectoryServerOptionsChangedEvent)
} // namespace client_server_protocol
