#pragma once

#include "client_server_protocol/message_declaration.h"
#include "client_server_protocol/text_message_created_event.h"

namespace client_server_protocol {

// A changed text message, laid out as TextMessageCreatedEvent.
class TextMessageUpdatedEvent : public NetworkMessage {
#define TEXT_MESSAGE_UPDATED_EVENT_FIELDS(F) TEXT_MESSAGE_CREATED_EVENT_FIELDS(F)
    TOLVAR_EVENT(TextMessageUpdatedEvent, TEXT_MESSAGE_UPDATED_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
