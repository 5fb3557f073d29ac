/*
 * Declares the message pair that sets permissions for one room, unlike the basic pairs, which
 * cover private or public rooms as a group.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/room_permissions.h"

namespace client_server_protocol {

// Sets the permissions of one room.
class SetSpecificRoomPermissionsRequest : public Request {
// The room id travels before the permissions blob.
#define SET_SPECIFIC_ROOM_PERMISSIONS_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(specificRoomPermissions, "m_specificRoomPermissions.toString()", wire::StrictBlob<RoomPermissions>)
    TOLVAR_REQUEST(SetSpecificRoomPermissionsRequest, SET_SPECIFIC_ROOM_PERMISSIONS_REQUEST_FIELDS,
                   MessageOption::NoRequestIdInText)
};

// The request id and the error alone.
class SetSpecificRoomPermissionsResponse : public Response {
    TOLVAR_RESPONSE(SetSpecificRoomPermissionsResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
