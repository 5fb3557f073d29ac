#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/server_ssl_options.h"

namespace client_server_protocol {

// The TLS certificate options, as their record reads its bytes; the text of the
// record hides its secrets, and a failed read logs no list.
class ServerSslOptionsResponse : public Response {
#define SERVER_SSL_OPTIONS_RESPONSE_FIELDS(F) \
    F(serverSslOptions, "m_serverSslOptions", wire::BlobAfterReads<ServerSslOptions>)
    TOLVAR_RESPONSE(ServerSslOptionsResponse, SERVER_SSL_OPTIONS_RESPONSE_FIELDS, MessageOption::SecretArgs)
};

} // namespace client_server_protocol
