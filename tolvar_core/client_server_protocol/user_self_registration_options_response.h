/*
 * Declares the reply that carries the complete self-registration options as one blob, together
 * with the request id and an error.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/user_self_registration_options.h"

namespace client_server_protocol {

// The self-registration options, as their record reads its bytes.
class UserSelfRegistrationOptionsResponse : public Response {
#define USER_SELF_REGISTRATION_OPTIONS_RESPONSE_FIELDS(F) \
    F(userSelfRegistrationOptions, "m_userSelfRegistrationOptions", wire::BlobAfterReads<UserSelfRegistrationOptions>)
    // This is the response macro that keeps the error element, so a failure can reach the
    // requester, unlike in UserSelfRegistrationRequirementsResponse.
    TOLVAR_RESPONSE(UserSelfRegistrationOptionsResponse, USER_SELF_REGISTRATION_OPTIONS_RESPONSE_FIELDS,
                    MessageOption::None)
};

} // namespace client_server_protocol
