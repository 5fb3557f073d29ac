/*
 * Defines the functions of the request that carries a room name.
 */
#include "client_server_protocol/create_public_room_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(CreatePublicRoomRequest)
} // namespace client_server_protocol
