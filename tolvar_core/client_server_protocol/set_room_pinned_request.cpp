/*
 * Defines the room-pinning request and its response, with no hand-written methods.
 */
#include "client_server_protocol/set_room_pinned_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SetRoomPinnedRequest)
TOLVAR_DEFINE_MESSAGE(SetRoomPinnedResponse)
} // namespace client_server_protocol
