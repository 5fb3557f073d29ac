#pragma once

#include "client_server_protocol/impl/user_to_import_serializer.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Users to create. The list holds their passwords: the text shows how many,
// and a failed read logs no list.
class ImportUsersRequest : public Request {
#define IMPORT_USERS_REQUEST_FIELDS(F) \
    F(usersToImport, "m_usersToImport.size()", \
      wire::Length<wire::Entity<client_server_protocol_impl::UserToImportList, \
                                client_server_protocol_impl::UserToImportSerializer>>)
    TOLVAR_REQUEST(ImportUsersRequest, IMPORT_USERS_REQUEST_FIELDS,
                   MessageOption::NoRequestIdInText | MessageOption::SecretArgs)
};

} // namespace client_server_protocol
