/*
 * Expands the message definition macro for UserThumbnailsResponse in one source file.
 */
#include "client_server_protocol/user_thumbnails_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UserThumbnailsResponse)
} // namespace client_server_protocol
