/*
 * Generates the message code of the rename request and its answer together.
 */
#include "client_server_protocol/rename_attachment_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(RenameAttachmentRequest)
TOLVAR_DEFINE_MESSAGE(RenameAttachmentResponse)
} // namespace client_server_protocol
