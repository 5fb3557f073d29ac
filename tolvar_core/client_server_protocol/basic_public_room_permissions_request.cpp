/*
 * Defines the members of BasicPublicRoomPermissionsRequest, which has no fields of its own.
 */
#include "client_server_protocol/basic_public_room_permissions_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(BasicPublicRoomPermissionsRequest)
} // namespace client_server_protocol
