/*
 * Declares the counterpart of the private-room pair: one set of basic permissions for public
 * rooms, and the answer to it.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/room_permissions.h"

namespace client_server_protocol {

// Replaces the basic permissions of public rooms whole.
class SetBasicPublicRoomPermissionsRequest : public Request {
// The text shows the set through its own toString(), not as raw bytes.
#define SET_BASIC_PUBLIC_ROOM_PERMISSIONS_REQUEST_FIELDS(F) \
    F(basicPublicRoomPermissions, "m_basicPublicRoomPermissions.toString()", wire::StrictBlob<RoomPermissions>)
    TOLVAR_REQUEST(SetBasicPublicRoomPermissionsRequest, SET_BASIC_PUBLIC_ROOM_PERMISSIONS_REQUEST_FIELDS,
                   MessageOption::NoRequestIdInText)
};

// The request id and the error alone.
class SetBasicPublicRoomPermissionsResponse : public Response {
    TOLVAR_RESPONSE(SetBasicPublicRoomPermissionsResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
