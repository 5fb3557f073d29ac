/*
 * Defines the text message request's functions over the six fields in its header.
 */
#include "client_server_protocol/create_text_message_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(CreateTextMessageRequest)
} // namespace client_server_protocol
