/*
 * Declares the event that carries the new basic global permissions themselves, so a receiver gets
 * the values with the notice.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/global_permissions.h"

namespace client_server_protocol {

// The basic global permissions changed.
class BasicGlobalPermissionsChangedEvent : public NetworkMessage {
// Same single field as BasicGlobalPermissionsResponse, but listed separately.
#define BASIC_GLOBAL_PERMISSIONS_CHANGED_EVENT_FIELDS(F) \
    F(basicGlobalPermissions, "m_basicGlobalPermissions.toString()", wire::StrictBlob<GlobalPermissions>)
    // Passes NoNullInText, where the matching response passes None.
    TOLVAR_EVENT(BasicGlobalPermissionsChangedEvent, BASIC_GLOBAL_PERMISSIONS_CHANGED_EVENT_FIELDS,
                 MessageOption::NoNullInText)
};

} // namespace client_server_protocol
