/*
 * Generates the message code of the nudge and of its answer.
 */
#include "client_server_protocol/send_nudge_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SendNudgeRequest)
TOLVAR_DEFINE_MESSAGE(SendNudgeResponse)
} // namespace client_server_protocol
