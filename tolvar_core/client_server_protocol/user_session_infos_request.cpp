/*
 * Expands the message definition macro for UserSessionInfosRequest in one source file.
 */
#include "client_server_protocol/user_session_infos_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UserSessionInfosRequest)
} // namespace client_server_protocol
