/*
 * Expands the message definition macro for UserThumbnailsRequest in one source file.
 */
#include "client_server_protocol/user_thumbnails_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UserThumbnailsRequest)
} // namespace client_server_protocol
