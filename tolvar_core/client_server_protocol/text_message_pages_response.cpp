/*
 * Supplies the message code for the reply that carries a room's text message pages.
 */
#include "client_server_protocol/text_message_pages_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(TextMessagePagesResponse)
} // namespace client_server_protocol
