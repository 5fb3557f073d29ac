/*
 * Defines AttachmentPagesRequest's members; the header sets the default page size.
 */
#include "client_server_protocol/attachment_pages_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(AttachmentPagesRequest)
} // namespace client_server_protocol
