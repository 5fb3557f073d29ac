/*
 * Defines the request that changes a text message's type, and its response.
 */
#include "client_server_protocol/set_text_message_type_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SetTextMessageTypeRequest)
TOLVAR_DEFINE_MESSAGE(SetTextMessageTypeResponse)
} // namespace client_server_protocol
