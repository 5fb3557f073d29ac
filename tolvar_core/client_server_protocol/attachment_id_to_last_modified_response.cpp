/*
 * Defines AttachmentIdToLastModifiedResponse's members; their layout comes from a shared field
 * macro.
 */
#include "client_server_protocol/attachment_id_to_last_modified_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(AttachmentIdToLastModifiedResponse)
} // namespace client_server_protocol
