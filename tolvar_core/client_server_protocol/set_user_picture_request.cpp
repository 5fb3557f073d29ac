#include "client_server_protocol/set_user_picture_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SetUserPictureRequest)
TOLVAR_DEFINE_MESSAGE(SetUserPictureResponse)
} // namespace client_server_protocol
