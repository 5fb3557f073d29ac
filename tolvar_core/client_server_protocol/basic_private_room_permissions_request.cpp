/*
 * Defines the members of BasicPrivateRoomPermissionsRequest, which has no fields of its own.
 */
#include "client_server_protocol/basic_private_room_permissions_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(BasicPrivateRoomPermissionsRequest)
} // namespace client_server_protocol
