/*
 * Defines the clone request's out-of-line functions over its header's field list.
 */
#include "client_server_protocol/clone_public_room_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(ClonePublicRoomRequest)
} // namespace client_server_protocol
