#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The outcome of a test e-mail: empty when it was sent, else why not.
class SendTestEmailResponse : public Response {
#define SEND_TEST_EMAIL_RESPONSE_FIELDS(F) F(errorText, "m_errorText", wire::String)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(SendTestEmailResponse, SEND_TEST_EMAIL_RESPONSE_FIELDS,
                                          MessageOption::NoErrorInText)
};

} // namespace client_server_protocol
