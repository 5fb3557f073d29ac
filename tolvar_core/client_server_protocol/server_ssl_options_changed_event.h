/*
 * Declares the event that carries the TLS certificate options as one record.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/server_ssl_options.h"

namespace client_server_protocol {

// The TLS certificate options after a change.
class ServerSslOptionsChangedEvent : public NetworkMessage {
#define SERVER_SSL_OPTIONS_CHANGED_EVENT_FIELDS(F) \
    F(serverSslOptions, "m_serverSslOptions", wire::BlobAfterReads<ServerSslOptions>)
    // SecretArgs keeps the argument list, which holds secrets, out of the log when a read fails.
    TOLVAR_EVENT(ServerSslOptionsChangedEvent, SERVER_SSL_OPTIONS_CHANGED_EVENT_FIELDS, MessageOption::SecretArgs)
};

} // namespace client_server_protocol
