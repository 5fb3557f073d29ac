#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/directory_server_options.h"

namespace client_server_protocol {

// The directory server options, as their record reads its bytes; the text of the
// record hides its secrets, and a failed read logs no list.
class DirectoryServerOptionsResponse : public Response {
#define DIRECTORY_SERVER_OPTIONS_RESPONSE_FIELDS(F) \
    F(directoryServerOptions, "m_directoryServerOptions", wire::BlobAfterReads<DirectoryServerOptions>)
    TOLVAR_RESPONSE(DirectoryServerOptionsResponse, DIRECTORY_SERVER_OPTIONS_RESPONSE_FIELDS, MessageOption::SecretArgs)
};

} // namespace client_server_protocol
