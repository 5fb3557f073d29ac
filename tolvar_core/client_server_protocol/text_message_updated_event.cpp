/*
 * Supplies the message code for the notice that a text message has changed.
 */
#include "client_server_protocol/text_message_updated_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(TextMessageUpdatedEvent)
} // namespace client_server_protocol
