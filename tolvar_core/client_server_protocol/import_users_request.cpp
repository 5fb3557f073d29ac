/*
 * Compiles the bodies of the import request and of its response together.
 */
#include "client_server_protocol/import_users_request.h"

#include "client_server_protocol/import_users_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(ImportUsersRequest)
TOLVAR_DEFINE_MESSAGE(ImportUsersResponse)
} // namespace client_server_protocol
