/*
 * Supplies the message code for replacing the content of a text message.
 */
#include "client_server_protocol/update_text_message_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UpdateTextMessageRequest)
} // namespace client_server_protocol
