/*
 * Expands the message definition macro for UserSessionCreatedEvent in one source file.
 */
#include "client_server_protocol/user_session_created_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UserSessionCreatedEvent)
} // namespace client_server_protocol
