/*
 * Defines the accept-invite pair; the request names both room and sender.
 */
#include "client_server_protocol/accept_invite_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(AcceptInviteRequest)
TOLVAR_DEFINE_MESSAGE(AcceptInviteResponse)
} // namespace client_server_protocol
