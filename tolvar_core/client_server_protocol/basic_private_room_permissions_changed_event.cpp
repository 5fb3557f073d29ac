/*
 * Defines BasicPrivateRoomPermissionsChangedEvent's members around one RoomPermissions value.
 */
#include "client_server_protocol/basic_private_room_permissions_changed_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(BasicPrivateRoomPermissionsChangedEvent)
} // namespace client_server_protocol
