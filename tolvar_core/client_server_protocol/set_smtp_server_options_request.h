#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/smtp_server_options.h"

namespace client_server_protocol {

// New SMTP server options. The password travels in the record.
class SetSmtpServerOptionsRequest : public Request {
#define SET_SMTP_SERVER_OPTIONS_REQUEST_FIELDS(F) \
    F(smtpServerOptions, "m_smtpServerOptions", wire::BlobAfterReads<SmtpServerOptions>)
    TOLVAR_REQUEST(SetSmtpServerOptionsRequest, SET_SMTP_SERVER_OPTIONS_REQUEST_FIELDS,
                   MessageOption::NoNullInText | MessageOption::SecretArgs)
};

} // namespace client_server_protocol
