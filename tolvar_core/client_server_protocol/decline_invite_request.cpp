/*
 * Defines the functions of the decline request and its field-less response.
 */
#include "client_server_protocol/decline_invite_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(DeclineInviteRequest)
TOLVAR_DEFINE_MESSAGE(DeclineInviteResponse)
} // namespace client_server_protocol
