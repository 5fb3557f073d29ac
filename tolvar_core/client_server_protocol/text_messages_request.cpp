/*
 * Supplies the message code for fetching text messages by their ids.
 */
#include "client_server_protocol/text_messages_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(TextMessagesRequest)
} // namespace client_server_protocol
