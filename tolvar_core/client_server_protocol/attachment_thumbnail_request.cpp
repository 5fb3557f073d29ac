/*
 * Defines the members of AttachmentThumbnailRequest, as declared in its header.
 */
#include "client_server_protocol/attachment_thumbnail_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(AttachmentThumbnailRequest)
} // namespace client_server_protocol
