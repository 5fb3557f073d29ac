/*
 * Defines the functions of the response that carries the new room's id.
 */
#include "client_server_protocol/create_public_room_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(CreatePublicRoomResponse)
} // namespace client_server_protocol
