/*
 * Defines AttachmentUpdatedEvent's members; a layout change in AttachmentCreatedEvent changes them
 * too.
 */
#include "client_server_protocol/attachment_updated_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(AttachmentUpdatedEvent)
} // namespace client_server_protocol
