#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/room_permissions.h"

namespace client_server_protocol {

// The current basic permissions of public rooms. No error element on the wire.
class BasicPublicRoomPermissionsResponse : public Response {
#define BASIC_PUBLIC_ROOM_PERMISSIONS_RESPONSE_FIELDS(F) \
    F(basicPublicRoomPermissions, "m_basicPublicRoomPermissions.toString()", wire::StrictBlob<RoomPermissions>)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(BasicPublicRoomPermissionsResponse,
                                          BASIC_PUBLIC_ROOM_PERMISSIONS_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
