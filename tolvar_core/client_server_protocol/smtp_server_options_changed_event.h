#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/smtp_server_options.h"

namespace client_server_protocol {

// The SMTP server options after a change.
class SmtpServerOptionsChangedEvent : public NetworkMessage {
#define SMTP_SERVER_OPTIONS_CHANGED_EVENT_FIELDS(F) \
    F(smtpServerOptions, "m_smtpServerOptions", wire::BlobAfterReads<SmtpServerOptions>)
    TOLVAR_EVENT(SmtpServerOptionsChangedEvent, SMTP_SERVER_OPTIONS_CHANGED_EVENT_FIELDS, MessageOption::SecretArgs)
};

} // namespace client_server_protocol
