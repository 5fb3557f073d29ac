/*
 * Defines BasicGlobalPermissionsChangedEvent's members around one GlobalPermissions value.
 */
#include "client_server_protocol/basic_global_permissions_changed_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(BasicGlobalPermissionsChangedEvent)
} // namespace client_server_protocol
