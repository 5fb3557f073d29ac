/*
 * Defines AttachmentFileInfoRequest's members, which handle a single attachment id.
 */
#include "client_server_protocol/attachment_file_info_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(AttachmentFileInfoRequest)
} // namespace client_server_protocol
