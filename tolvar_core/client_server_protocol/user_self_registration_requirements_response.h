/*
 * Declares the reply that tells a client whether self-registration is open and whether an email
 * address must be verified.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The two flags of the stored self-registration options.
class UserSelfRegistrationRequirementsResponse : public Response {
// List order is wire order, and both fields are Bool, so swapping them on one side would exchange
// the flags without a type mismatch.
#define USER_SELF_REGISTRATION_REQUIREMENTS_RESPONSE_FIELDS(F) \
    F(isUserSelfRegistrationEnabled, "m_isUserSelfRegistrationEnabled", wire::Bool) \
    F(isEmailVerificationRequired, "m_isEmailVerificationRequired", wire::Bool)
    // The error has no element on the wire, and NoErrorInText keeps it out of the text as well.
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(UserSelfRegistrationRequirementsResponse,
                                          USER_SELF_REGISTRATION_REQUIREMENTS_RESPONSE_FIELDS,
                                          MessageOption::NoErrorInText)
};

} // namespace client_server_protocol
