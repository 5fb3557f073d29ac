/*
 * Supplies the message code for requesting a room's pages of text messages.
 */
#include "client_server_protocol/text_message_pages_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(TextMessagePagesRequest)
} // namespace client_server_protocol
