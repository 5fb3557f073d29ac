/*
 * Supplies the message code for the notice that the self-registration options have changed.
 */
#include "client_server_protocol/user_self_registration_options_changed_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UserSelfRegistrationOptionsChangedEvent)
} // namespace client_server_protocol
