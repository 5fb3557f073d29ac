/*
 * Defines the room-archiving request and its response, with no hand-written methods.
 */
#include "client_server_protocol/set_room_archived_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SetRoomArchivedRequest)
TOLVAR_DEFINE_MESSAGE(SetRoomArchivedResponse)
} // namespace client_server_protocol
