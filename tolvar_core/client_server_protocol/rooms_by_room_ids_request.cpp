/*
 * Generates the request's message code from its single field, the id list.
 */
#include "client_server_protocol/rooms_by_room_ids_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(RoomsByRoomIdsRequest)
} // namespace client_server_protocol
