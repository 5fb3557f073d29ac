#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Creates an account for the sender. The password shows only as its length,
// the code not at all.
class UserSelfRegistrationRequest : public Request {
#define USER_SELF_REGISTRATION_REQUEST_FIELDS(F) \
    F(userName, "m_userName", wire::String) \
    F(password, "m_password.size()", wire::SecretLength<wire::String>) \
    F(emailAddress, "m_emailAddress", wire::String) \
    F(verificationCode, "m_verificationCode", wire::Secret<wire::String>)
    TOLVAR_REQUEST(UserSelfRegistrationRequest, USER_SELF_REGISTRATION_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
