/*
 * Defines the functions of the response that carries the new message's id.
 */
#include "client_server_protocol/create_text_message_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(CreateTextMessageResponse)
} // namespace client_server_protocol
