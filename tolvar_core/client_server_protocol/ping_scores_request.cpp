/*
 * Generates the members of PingScoresRequest, which has no fields of its own.
 */
#include "client_server_protocol/ping_scores_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(PingScoresRequest)
} // namespace client_server_protocol
