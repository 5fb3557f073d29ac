/*
 * Defines AttachmentDeletedEvent's members, which handle a single attachment id.
 */
#include "client_server_protocol/attachment_deleted_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(AttachmentDeletedEvent)
} // namespace client_server_protocol
