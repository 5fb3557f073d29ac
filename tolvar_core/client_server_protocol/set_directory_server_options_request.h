#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/directory_server_options.h"

namespace client_server_protocol {

// New directory server options; the stored password is replaced only when
// changeAdminPassword is true.
class SetDirectoryServerOptionsRequest : public Request {
#define SET_DIRECTORY_SERVER_OPTIONS_REQUEST_FIELDS(F) \
    F(directoryServerOptions, "m_directoryServerOptions", wire::BlobAfterReads<DirectoryServerOptions>) \
    F(changeAdminPassword, "m_changeAdminPassword", wire::Bool)
    TOLVAR_REQUEST(SetDirectoryServerOptionsRequest, SET_DIRECTORY_SERVER_OPTIONS_REQUEST_FIELDS,
                   MessageOption::NoNullInText | MessageOption::SecretArgs)
};

} // namespace client_server_protocol
