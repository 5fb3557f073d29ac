#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Whether the code matches a pending one for that name and address.
class CheckEmailAddressVerificationCodeResponse : public Response {
#define CHECK_EMAIL_ADDRESS_VERIFICATION_CODE_RESPONSE_FIELDS(F) \
    F(isVerificationCodeValid, "m_isVerificationCodeValid", wire::Bool)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(CheckEmailAddressVerificationCodeResponse,
                                          CHECK_EMAIL_ADDRESS_VERIFICATION_CODE_RESPONSE_FIELDS,
                                          MessageOption::NoErrorInText)
};

} // namespace client_server_protocol
