/*
 * Supplies the message code for the reply to a self-registration request.
 */
#include "client_server_protocol/user_self_registration_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UserSelfRegistrationResponse)
} // namespace client_server_protocol
