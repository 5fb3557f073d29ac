/*
 * Declares the response to a self-registration, whose outcome travels as an ordinary field because
 * the message has no separate error element.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"
#include "client_server_protocol/user_self_registration_error.h"

namespace client_server_protocol {

// The outcome of a self-registration.
class UserSelfRegistrationResponse : public Response {
// The text shows the error's name, while the wire carries its Int8Enum form.
#define USER_SELF_REGISTRATION_RESPONSE_FIELDS(F) \
    F(userSelfRegistrationError, "m_userSelfRegistrationError.name()", wire::Int8Enum<UserSelfRegistrationError>)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(UserSelfRegistrationResponse, USER_SELF_REGISTRATION_RESPONSE_FIELDS,
                                          MessageOption::NoErrorInText)
};

} // namespace client_server_protocol
