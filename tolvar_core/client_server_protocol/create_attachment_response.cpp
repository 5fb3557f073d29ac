/*
 * Defines the functions of the response that carries one attachment entity.
 */
#include "client_server_protocol/create_attachment_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(CreateAttachmentResponse)
} // namespace client_server_protocol
