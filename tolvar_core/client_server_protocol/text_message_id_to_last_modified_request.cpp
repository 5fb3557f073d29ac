/*
 * Supplies the definitions for TextMessageIdToLastModifiedRequest, whose fields its header lists.
 */
#include "client_server_protocol/text_message_id_to_last_modified_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(TextMessageIdToLastModifiedRequest)
} // namespace client_server_protocol
