/*
 * Supplies the message code for requesting a picture that may already be held by the client.
 */
#include "client_server_protocol/user_picture_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UserPictureRequest)
} // namespace client_server_protocol
