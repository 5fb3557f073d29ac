/*
 * Defines BasicPrivateRoomPermissionsResponse's members around one RoomPermissions value.
 */
#include "client_server_protocol/basic_private_room_permissions_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(BasicPrivateRoomPermissionsResponse)
} // namespace client_server_protocol
