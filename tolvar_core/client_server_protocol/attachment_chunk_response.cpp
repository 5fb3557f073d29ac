/*
 * Defines AttachmentChunkResponse's members; the header's field list fixes their order.
 */
#include "client_server_protocol/attachment_chunk_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(AttachmentChunkResponse)
} // namespace client_server_protocol
