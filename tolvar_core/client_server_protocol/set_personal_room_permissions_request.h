#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/room_permissions.h"

namespace client_server_protocol {

// Sets the personal permissions of one user in one room. The user travels
// first; the text names the room first.
class SetPersonalRoomPermissionsRequest : public Request {
#define SET_PERSONAL_ROOM_PERMISSIONS_REQUEST_FIELDS(F) \
    F(userId, "m_userId", wire::Int64) \
    F(roomId, "m_roomId", wire::Int64) \
    F(personalRoomPermissions, "m_personalRoomPermissions.toString()", wire::StrictBlob<RoomPermissions>)
    TOLVAR_REQUEST(SetPersonalRoomPermissionsRequest, SET_PERSONAL_ROOM_PERMISSIONS_REQUEST_FIELDS,
                   MessageOption::NoRequestIdInText)
};

class SetPersonalRoomPermissionsResponse : public Response {
    TOLVAR_RESPONSE(SetPersonalRoomPermissionsResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
