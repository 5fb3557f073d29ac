/*
 * Generates the message code that carries the rooms and their memberships.
 */
#include "client_server_protocol/rooms_by_room_ids_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(RoomsByRoomIdsResponse)
} // namespace client_server_protocol
