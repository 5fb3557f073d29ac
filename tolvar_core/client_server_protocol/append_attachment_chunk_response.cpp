/*
 * Defines the members AppendAttachmentChunkResponse declares from its one-field list.
 */
#include "client_server_protocol/append_attachment_chunk_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(AppendAttachmentChunkResponse)
} // namespace client_server_protocol
