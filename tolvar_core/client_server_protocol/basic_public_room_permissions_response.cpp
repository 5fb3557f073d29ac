/*
 * Defines BasicPublicRoomPermissionsResponse's members around one RoomPermissions value.
 */
#include "client_server_protocol/basic_public_room_permissions_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(BasicPublicRoomPermissionsResponse)
} // namespace client_server_protocol
