/*
 * Generates the members of PingScoresResponse, whose one field holds the scores.
 */
#include "client_server_protocol/ping_scores_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(PingScoresResponse)
} // namespace client_server_protocol
