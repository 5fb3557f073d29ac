/*
 * Expands the message definition macro for UserSessionDeletedEvent in one source file.
 */
#include "client_server_protocol/user_session_deleted_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UserSessionDeletedEvent)
} // namespace client_server_protocol
