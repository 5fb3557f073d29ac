#pragma once

#include "client_server_protocol/impl/ping_codecs.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// One score per user session, keyed by the session's user id.
class PingScoresResponse : public Response {
#define PING_SCORES_RESPONSE_FIELDS(F) F(pingScores, "m_pingScores", wire::PingScoreRecords)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(PingScoresResponse, PING_SCORES_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
