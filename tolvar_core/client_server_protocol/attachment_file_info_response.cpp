/*
 * Defines AttachmentFileInfoResponse's members: id, existence flag and uploaded size.
 */
#include "client_server_protocol/attachment_file_info_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(AttachmentFileInfoResponse)
} // namespace client_server_protocol
