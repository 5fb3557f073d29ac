/*
 * Declares the event that carries the new basic permissions of public rooms, in the same
 * RoomPermissions type that private rooms use.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/room_permissions.h"

namespace client_server_protocol {

// The basic permissions of public rooms changed.
class BasicPublicRoomPermissionsChangedEvent : public NetworkMessage {
// Same single field as BasicPublicRoomPermissionsResponse, but listed separately.
#define BASIC_PUBLIC_ROOM_PERMISSIONS_CHANGED_EVENT_FIELDS(F) \
    F(basicPublicRoomPermissions, "m_basicPublicRoomPermissions.toString()", wire::StrictBlob<RoomPermissions>)
    // Passes NoNullInText, where the matching response passes None.
    TOLVAR_EVENT(BasicPublicRoomPermissionsChangedEvent, BASIC_PUBLIC_ROOM_PERMISSIONS_CHANGED_EVENT_FIELDS,
                 MessageOption::NoNullInText)
};

} // namespace client_server_protocol
