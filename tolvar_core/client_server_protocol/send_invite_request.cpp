/*
 * Generates the message code of the invitation and of its answer.
 */
#include "client_server_protocol/send_invite_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SendInviteRequest)
TOLVAR_DEFINE_MESSAGE(SendInviteResponse)
} // namespace client_server_protocol
