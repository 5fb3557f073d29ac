/*
 * Supplies the message code for the reply that carries the self-registration options.
 */
#include "client_server_protocol/user_self_registration_options_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UserSelfRegistrationOptionsResponse)
} // namespace client_server_protocol
