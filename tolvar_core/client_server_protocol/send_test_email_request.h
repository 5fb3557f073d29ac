#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for a test e-mail with the stored SMTP options; the address's form is not
// tested here.
class SendTestEmailRequest : public Request {
#define SEND_TEST_EMAIL_REQUEST_FIELDS(F) F(recipientEmailAddress, "m_recipientEmailAddress", wire::String)
    TOLVAR_REQUEST(SendTestEmailRequest, SEND_TEST_EMAIL_REQUEST_FIELDS, MessageOption::NoNullInText)
};

} // namespace client_server_protocol
