/*
 * Supplies the message code for requesting the self-registration options.
 */
#include "client_server_protocol/user_self_registration_options_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UserSelfRegistrationOptionsRequest)
} // namespace client_server_protocol
