/*
 * Defines AttachmentCreatedEvent's members; its record goes through AttachmentSerializer.
 */
#include "client_server_protocol/attachment_created_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(AttachmentCreatedEvent)
} // namespace client_server_protocol
