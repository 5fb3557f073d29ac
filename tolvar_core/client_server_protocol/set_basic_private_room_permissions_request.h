/*
 * Declares the message pair that sets the basic permissions for private rooms; public rooms have a
 * separate pair.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/room_permissions.h"

namespace client_server_protocol {

// Replaces the basic permissions of private rooms whole.
class SetBasicPrivateRoomPermissionsRequest : public Request {
// One blob holds the whole set, and no room id travels with it.
#define SET_BASIC_PRIVATE_ROOM_PERMISSIONS_REQUEST_FIELDS(F) \
    F(basicPrivateRoomPermissions, "m_basicPrivateRoomPermissions.toString()", wire::StrictBlob<RoomPermissions>)
    TOLVAR_REQUEST(SetBasicPrivateRoomPermissionsRequest, SET_BASIC_PRIVATE_ROOM_PERMISSIONS_REQUEST_FIELDS,
                   MessageOption::NoRequestIdInText)
};

// The request id and the error alone.
class SetBasicPrivateRoomPermissionsResponse : public Response {
    TOLVAR_RESPONSE(SetBasicPrivateRoomPermissionsResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
