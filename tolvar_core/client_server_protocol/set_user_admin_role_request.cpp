/*
 * Defines the admin role request together with its response, which carries no fields.
 */
#include "client_server_protocol/set_user_admin_role_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SetUserAdminRoleRequest)
TOLVAR_DEFINE_MESSAGE(SetUserAdminRoleResponse)
} // namespace client_server_protocol
