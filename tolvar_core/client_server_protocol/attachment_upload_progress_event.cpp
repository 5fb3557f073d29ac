/*
 * Defines AttachmentUploadProgressEvent's members: an attachment id and a byte count.
 */
#include "client_server_protocol/attachment_upload_progress_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(AttachmentUploadProgressEvent)
} // namespace client_server_protocol
