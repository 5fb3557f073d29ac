/*
 * Defines AttachmentsResponse's members; its record list goes through AttachmentSerializer.
 */
#include "client_server_protocol/attachments_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(AttachmentsResponse)
} // namespace client_server_protocol
