#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for the SMTP server options.
class SmtpServerOptionsRequest : public Request {
    TOLVAR_REQUEST(SmtpServerOptionsRequest, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
