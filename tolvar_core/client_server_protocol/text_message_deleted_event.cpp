/*
 * Supplies the definitions for TextMessageDeletedEvent, whose single field its header lists.
 */
#include "client_server_protocol/text_message_deleted_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(TextMessageDeletedEvent)
} // namespace client_server_protocol
