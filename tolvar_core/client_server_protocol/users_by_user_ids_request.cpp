/*
 * Expands the message definition macro for UsersByUserIdsRequest in one source file.
 */
#include "client_server_protocol/users_by_user_ids_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UsersByUserIdsRequest)
} // namespace client_server_protocol
