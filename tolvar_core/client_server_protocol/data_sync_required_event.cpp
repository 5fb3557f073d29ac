/*
 * Defines the functions of an event that has no fields.
 */
#include "client_server_protocol/data_sync_required_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(DataSyncRequiredEvent)
} // namespace client_server_protocol
