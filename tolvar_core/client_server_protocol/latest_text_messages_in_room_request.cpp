/*
 * Compiles the message query; a failed read returns the null request.
 */
#include "client_server_protocol/latest_text_messages_in_room_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(LatestTextMessagesInRoomRequest)
} // namespace client_server_protocol
