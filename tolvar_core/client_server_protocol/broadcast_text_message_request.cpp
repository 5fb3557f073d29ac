/*
 * Defines the members of both the broadcast request and its fieldless response.
 */
#include "client_server_protocol/broadcast_text_message_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(BroadcastTextMessageRequest)
TOLVAR_DEFINE_MESSAGE(BroadcastTextMessageResponse)
} // namespace client_server_protocol
