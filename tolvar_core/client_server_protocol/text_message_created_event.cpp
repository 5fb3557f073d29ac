/*
 * Supplies the definitions for TextMessageCreatedEvent, whose fields its header lists.
 */
#include "client_server_protocol/text_message_created_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(TextMessageCreatedEvent)
} // namespace client_server_protocol
