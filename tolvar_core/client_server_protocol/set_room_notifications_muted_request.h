#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Mutes or unmutes a room's notifications for the requester; the flag is read
// only from a list of exactly three elements, else false.
class SetRoomNotificationsMutedRequest : public Request {
#define SET_ROOM_NOTIFICATIONS_MUTED_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(isRoomNotificationsMuted, "m_isRoomNotificationsMuted", wire::Optional<wire::Bool, wire::IfCountIs<3>>)
    TOLVAR_REQUEST(SetRoomNotificationsMutedRequest, SET_ROOM_NOTIFICATIONS_MUTED_REQUEST_FIELDS,
                   MessageOption::NoRequestIdInText)
};

class SetRoomNotificationsMutedResponse : public Response {
    TOLVAR_RESPONSE(SetRoomNotificationsMutedResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
