/*
 * Expands the message definition macro for UserSessionInfoUpdatedEvent in one source file.
 */
#include "client_server_protocol/user_session_info_updated_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UserSessionInfoUpdatedEvent)
} // namespace client_server_protocol
