/*
 * Generates the members of PresenceStatusesRequest, which has no fields of its own.
 */
#include "client_server_protocol/presence_statuses_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(PresenceStatusesRequest)
} // namespace client_server_protocol
