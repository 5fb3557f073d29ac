/*
 * Supplies the message code for asking what registration requires; it has no fields.
 */
#include "client_server_protocol/user_self_registration_requirements_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UserSelfRegistrationRequirementsRequest)
} // namespace client_server_protocol
