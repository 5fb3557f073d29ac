#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/smtp_server_options.h"

namespace client_server_protocol {

// The SMTP server options, as their record reads its bytes; the text of the
// record hides its secrets, and a failed read logs no list.
class SmtpServerOptionsResponse : public Response {
#define SMTP_SERVER_OPTIONS_RESPONSE_FIELDS(F) \
    F(smtpServerOptions, "m_smtpServerOptions", wire::BlobAfterReads<SmtpServerOptions>)
    TOLVAR_RESPONSE(SmtpServerOptionsResponse, SMTP_SERVER_OPTIONS_RESPONSE_FIELDS, MessageOption::SecretArgs)
};

} // namespace client_server_protocol
