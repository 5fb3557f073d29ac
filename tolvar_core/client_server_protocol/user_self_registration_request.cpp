/*
 * Supplies the message code for creating an account from a name, password, address and code.
 */
#include "client_server_protocol/user_self_registration_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UserSelfRegistrationRequest)
} // namespace client_server_protocol
