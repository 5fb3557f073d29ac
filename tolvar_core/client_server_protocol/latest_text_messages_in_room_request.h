#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The newest messages of a room whose id is above a known one, at most the
// limit of them, with their attachments.
class LatestTextMessagesInRoomRequest : public Request {
#define LATEST_TEXT_MESSAGES_IN_ROOM_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(greaterThanTextMessageId, "m_greaterThanTextMessageId", wire::Int64) \
    F(maxTextMessagesLimit, "m_maxTextMessagesLimit", wire::Int32)
    TOLVAR_REQUEST(LatestTextMessagesInRoomRequest, LATEST_TEXT_MESSAGES_IN_ROOM_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
