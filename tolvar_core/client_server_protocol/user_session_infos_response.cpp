/*
 * Expands the message definition macro for UserSessionInfosResponse in one source file.
 */
#include "client_server_protocol/user_session_infos_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UserSessionInfosResponse)
} // namespace client_server_protocol
