/*
 * Generates the members of NotifyScreenSharingFinishedCommand, whose one field is a room id.
 */
#include "client_server_protocol/notify_screen_sharing_finished_command.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(NotifyScreenSharingFinishedCommand)
} // namespace client_server_protocol
