#pragma once

#include "client_server_protocol/impl/network_message_util.h"
#include "client_server_protocol/impl/room_serializer.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Those of the requested rooms that are among the requester's, with all
// their memberships. Its outcome travels in its lists: no error element on
// the wire.
class RoomsByRoomIdsResponse : public Response {
#define ROOMS_BY_ROOM_IDS_RESPONSE_FIELDS(F) \
    F(rooms, "m_rooms.toString()", wire::Entity<RoomList, client_server_protocol_impl::RoomSerializer>) \
    F(userToRoomRelations, "m_userToRoomRelations.toString()", \
      wire::Entity<UserToRoomRelationList, client_server_protocol_impl::NetworkMessageUtil>)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(RoomsByRoomIdsResponse, ROOMS_BY_ROOM_IDS_RESPONSE_FIELDS,
                                          MessageOption::None)
};

} // namespace client_server_protocol
