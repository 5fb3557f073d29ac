/*
 * Generates the event's message code from its room and publisher ids.
 */
#include "client_server_protocol/screen_sharing_finished_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(ScreenSharingFinishedEvent)
} // namespace client_server_protocol
