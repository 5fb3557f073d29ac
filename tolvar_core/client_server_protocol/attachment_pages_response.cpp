/*
 * Defines AttachmentPagesResponse's members, laid out by the header's shared pages macro.
 */
#include "client_server_protocol/attachment_pages_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(AttachmentPagesResponse)
} // namespace client_server_protocol
