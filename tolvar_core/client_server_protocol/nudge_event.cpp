/*
 * Generates the members of NudgeEvent, which carries room and sender ids.
 */
#include "client_server_protocol/nudge_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(NudgeEvent)
} // namespace client_server_protocol
