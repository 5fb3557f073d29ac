/*
 * Defines AttachmentChunkRequest's members from the field list in its header.
 */
#include "client_server_protocol/attachment_chunk_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(AttachmentChunkRequest)
} // namespace client_server_protocol
