/*
 * Supplies the definitions for TextMessageIdToLastModifiedResponse, whose fields its header lists.
 */
#include "client_server_protocol/text_message_id_to_last_modified_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(TextMessageIdToLastModifiedResponse)
} // namespace client_server_protocol
