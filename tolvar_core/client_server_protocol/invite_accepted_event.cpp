/*
 * Compiles the acceptance event; a failed read returns the null event.
 */
#include "client_server_protocol/invite_accepted_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(InviteAcceptedEvent)
} // namespace client_server_protocol
