/*
 * Defines the functions of the message deletion request and its field-less response.
 */
#include "client_server_protocol/delete_text_message_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(DeleteTextMessageRequest)
TOLVAR_DEFINE_MESSAGE(DeleteTextMessageResponse)
} // namespace client_server_protocol
