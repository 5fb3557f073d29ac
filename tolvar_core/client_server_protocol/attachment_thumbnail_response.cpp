/*
 * Defines AttachmentThumbnailResponse's members: the attachment id and its image bytes.
 */
#include "client_server_protocol/attachment_thumbnail_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(AttachmentThumbnailResponse)
} // namespace client_server_protocol
