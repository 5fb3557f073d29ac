#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks whether a code is the one mailed for this user name and address; the
// code is never shown.
class CheckEmailAddressVerificationCodeRequest : public Request {
#define CHECK_EMAIL_ADDRESS_VERIFICATION_CODE_REQUEST_FIELDS(F) \
    F(userName, "m_userName", wire::String) \
    F(emailAddress, "m_emailAddress", wire::String) \
    F(verificationCode, "m_verificationCode", wire::Secret<wire::String>)
    TOLVAR_REQUEST(CheckEmailAddressVerificationCodeRequest, CHECK_EMAIL_ADDRESS_VERIFICATION_CODE_REQUEST_FIELDS,
                   MessageOption::None)
};

} // namespace client_server_protocol
