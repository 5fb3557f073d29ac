/*
 * Generates the code of both messages, the room rename and its answer.
 */
#include "client_server_protocol/rename_public_room_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(RenamePublicRoomRequest)
TOLVAR_DEFINE_MESSAGE(RenamePublicRoomResponse)
} // namespace client_server_protocol
