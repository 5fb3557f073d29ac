/*
 * Compiles the invitation event's read, write, text and clone functions.
 */
#include "client_server_protocol/invite_received_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(InviteReceivedEvent)
} // namespace client_server_protocol
