#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/server_ssl_options.h"

namespace client_server_protocol {

// New TLS certificate options; the stored password is replaced only when
// changePrivateKeyPassword is true.
class SetServerSslOptionsRequest : public Request {
#define SET_SERVER_SSL_OPTIONS_REQUEST_FIELDS(F) \
    F(serverSslOptions, "m_serverSslOptions", wire::BlobAfterReads<ServerSslOptions>) \
    F(changePrivateKeyPassword, "m_changePrivateKeyPassword", wire::Bool)
    TOLVAR_REQUEST(SetServerSslOptionsRequest, SET_SERVER_SSL_OPTIONS_REQUEST_FIELDS,
                   MessageOption::NoNullInText | MessageOption::SecretArgs)
};

} // namespace client_server_protocol
