/*
 * Defines the functions of the private room request and its field-less response.
 */
#include "client_server_protocol/create_private_room_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(CreatePrivateRoomRequest)
TOLVAR_DEFINE_MESSAGE(CreatePrivateRoomResponse)
} // namespace client_server_protocol
