/*
 * Defines BasicGlobalPermissionsResponse's members around one GlobalPermissions value.
 */
#include "client_server_protocol/basic_global_permissions_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(BasicGlobalPermissionsResponse)
} // namespace client_server_protocol
