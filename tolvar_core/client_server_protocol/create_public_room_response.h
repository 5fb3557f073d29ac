#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The id of the new public room; -1 in an error response and in the null one.
// Its layout is also that of ClonePublicRoomResponse.
class CreatePublicRoomResponse : public Response {
#define CREATED_ROOM_RESPONSE_FIELDS(F) F(createdRoomId, "m_createdRoomId", wire::StartsAt<wire::Int64, -1>)
    TOLVAR_RESPONSE(CreatePublicRoomResponse, CREATED_ROOM_RESPONSE_FIELDS, MessageOption::None)

    // The handler's answer on success: no error.
    CreatePublicRoomResponse(qint32 requestId, qint64 createdRoomId)
        : CreatePublicRoomResponse(requestId, ResponseError(), createdRoomId)
    {
    }
};

} // namespace client_server_protocol
