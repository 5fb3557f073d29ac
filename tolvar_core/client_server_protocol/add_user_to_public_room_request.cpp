/*
 * Defines the public-room join pair; only the request sets NoRequestIdInText, its response None.
 */
#include "client_server_protocol/add_user_to_public_room_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(AddUserToPublicRoomRequest)
TOLVAR_DEFINE_MESSAGE(AddUserToPublicRoomResponse)
} // namespace client_server_protocol
