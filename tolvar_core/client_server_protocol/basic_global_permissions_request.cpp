/*
 * Defines the members of BasicGlobalPermissionsRequest, which has no fields of its own.
 */
#include "client_server_protocol/basic_global_permissions_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(BasicGlobalPermissionsRequest)
} // namespace client_server_protocol
