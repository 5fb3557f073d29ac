/*
 * Defines the chunk request alone; this header declares no paired response.
 */
#include "client_server_protocol/append_attachment_chunk_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(AppendAttachmentChunkRequest)
} // namespace client_server_protocol
