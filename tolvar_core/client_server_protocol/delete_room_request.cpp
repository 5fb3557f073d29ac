/*
 * Defines the functions of the room deletion request and its response.
 */
#include "client_server_protocol/delete_room_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(DeleteRoomRequest)
TOLVAR_DEFINE_MESSAGE(DeleteRoomResponse)
} // namespace client_server_protocol
