/*
 * Declares the event that carries the new basic permissions of private rooms, as a full value and
 * not as a difference.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/room_permissions.h"

namespace client_server_protocol {

// The basic permissions of private rooms changed.
class BasicPrivateRoomPermissionsChangedEvent : public NetworkMessage {
// Same single field as BasicPrivateRoomPermissionsResponse, but listed separately.
#define BASIC_PRIVATE_ROOM_PERMISSIONS_CHANGED_EVENT_FIELDS(F) \
    F(basicPrivateRoomPermissions, "m_basicPrivateRoomPermissions.toString()", wire::StrictBlob<RoomPermissions>)
    // Passes NoNullInText, where the matching response passes None.
    TOLVAR_EVENT(BasicPrivateRoomPermissionsChangedEvent, BASIC_PRIVATE_ROOM_PERMISSIONS_CHANGED_EVENT_FIELDS,
                 MessageOption::NoNullInText)
};

} // namespace client_server_protocol
