/*
 * Compiles the decline event; a failed read returns the null event.
 */
#include "client_server_protocol/invite_declined_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(InviteDeclinedEvent)
} // namespace client_server_protocol
