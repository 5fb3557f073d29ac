#pragma once

#include "client_server_protocol/impl/attachment_serializer.h"
#include "client_server_protocol/impl/text_message_serializer.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The newest messages of a room, in ascending id order, and their
// attachments. Its outcome travels in its lists: no error element on the wire.
//
// The encoding keeps both lists' elements within
// TextMessageSerializer::MaxReplyListBytes, so the frame stays readable: when
// they do not fit, it holds the longest tail of the message list (the newest)
// that fits together with the messages' attachments, still ascending, and
// logs how many messages it left out. The object keeps its full lists.
class LatestTextMessagesInRoomResponse : public Response {
#define LATEST_TEXT_MESSAGES_IN_ROOM_RESPONSE_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(textMessages, "m_textMessages.size()", \
      wire::FollowedByReserved<wire::Length<wire::Entity<TextMessageList, TextMessageSerializer>>>) \
    F(attachments, "m_attachments.size()", wire::Length<wire::Entity<AttachmentList, AttachmentSerializer>>)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(LatestTextMessagesInRoomResponse,
                                          LATEST_TEXT_MESSAGES_IN_ROOM_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
