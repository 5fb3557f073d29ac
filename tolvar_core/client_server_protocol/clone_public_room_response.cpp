/*
 * Defines the clone response's functions; its field list comes from CreatePublicRoomResponse's
 * header.
 */
#include "client_server_protocol/clone_public_room_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(ClonePublicRoomResponse)
} // namespace client_server_protocol
