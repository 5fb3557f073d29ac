#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/room_permissions.h"

namespace client_server_protocol {

// The current basic permissions of private rooms. No error element on the wire.
class BasicPrivateRoomPermissionsResponse : public Response {
#define BASIC_PRIVATE_ROOM_PERMISSIONS_RESPONSE_FIELDS(F) \
    F(basicPrivateRoomPermissions, "m_basicPrivateRoomPermissions.toString()", wire::StrictBlob<RoomPermissions>)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(BasicPrivateRoomPermissionsResponse,
                                          BASIC_PRIVATE_ROOM_PERMISSIONS_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
