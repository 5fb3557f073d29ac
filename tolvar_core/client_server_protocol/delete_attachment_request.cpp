/*
 * Defines the functions of the attachment deletion request and its response.
 */
#include "client_server_protocol/delete_attachment_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(DeleteAttachmentRequest)
TOLVAR_DEFINE_MESSAGE(DeleteAttachmentResponse)
} // namespace client_server_protocol
