#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks the server to mail a verification code to an address for a user name
// that is to be registered.
class SendEmailAddressVerificationCodeRequest : public Request {
#define SEND_EMAIL_ADDRESS_VERIFICATION_CODE_REQUEST_FIELDS(F) \
    F(userName, "m_userName", wire::String) \
    F(emailAddress, "m_emailAddress", wire::String)
    TOLVAR_REQUEST(SendEmailAddressVerificationCodeRequest, SEND_EMAIL_ADDRESS_VERIFICATION_CODE_REQUEST_FIELDS,
                   MessageOption::None)
};

} // namespace client_server_protocol
