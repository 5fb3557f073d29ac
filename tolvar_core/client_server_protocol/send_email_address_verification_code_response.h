#pragma once

#include "client_server_protocol/message_declaration.h"
#include "client_server_protocol/send_email_address_verification_code_error.h"

namespace client_server_protocol {

// Whether the code was mailed, and why not. The byte is converted only once the
// text has read, so a refused list logs no "Unhandled case:".
class SendEmailAddressVerificationCodeResponse : public Response {
#define SEND_EMAIL_ADDRESS_VERIFICATION_CODE_RESPONSE_FIELDS(F) \
    F(sendEmailAddressVerificationCodeError, "m_sendEmailAddressVerificationCodeError.name()", \
      wire::ConvertedAfterReads<wire::Int8Enum<SendEmailAddressVerificationCodeError>>) \
    F(errorString, "m_errorString", wire::String)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(SendEmailAddressVerificationCodeResponse,
                                          SEND_EMAIL_ADDRESS_VERIFICATION_CODE_RESPONSE_FIELDS,
                                          MessageOption::NoErrorInText)
};

} // namespace client_server_protocol
