/*
 * Declares the event that reports a deleted text message; its one field, the message id, travels
 * as an Int64.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// A text message was deleted.
class TextMessageDeletedEvent : public NetworkMessage {
#define TEXT_MESSAGE_DELETED_EVENT_FIELDS(F) F(textMessageId, "m_textMessageId", wire::Int64)
    TOLVAR_EVENT(TextMessageDeletedEvent, TEXT_MESSAGE_DELETED_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
