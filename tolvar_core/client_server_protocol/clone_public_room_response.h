#pragma once

#include "client_server_protocol/create_public_room_response.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The id of the copy of a public room; -1 in an error response and in the
// null one.
class ClonePublicRoomResponse : public Response {
    TOLVAR_RESPONSE(ClonePublicRoomResponse, CREATED_ROOM_RESPONSE_FIELDS, MessageOption::None)

    // The handler's answer on success: no error.
    ClonePublicRoomResponse(qint32 requestId, qint64 createdRoomId)
        : ClonePublicRoomResponse(requestId, ResponseError(), createdRoomId)
    {
    }
};

} // namespace client_server_protocol
