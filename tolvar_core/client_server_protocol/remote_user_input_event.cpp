/*
 * Generates the message code that carries one opaque input event between users.
 */
#include "client_server_protocol/remote_user_input_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(RemoteUserInputEvent)
} // namespace client_server_protocol
