/*
 * Supplies the message code for the reply to a text message update.
 */
#include "client_server_protocol/update_text_message_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UpdateTextMessageResponse)
} // namespace client_server_protocol
