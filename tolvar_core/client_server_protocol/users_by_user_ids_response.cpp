/*
 * Expands the message definition macro for UsersByUserIdsResponse in one source file.
 */
#include "client_server_protocol/users_by_user_ids_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UsersByUserIdsResponse)
} // namespace client_server_protocol
