#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/global_permissions.h"

namespace client_server_protocol {

// The current basic global permissions. No error element on the wire.
class BasicGlobalPermissionsResponse : public Response {
#define BASIC_GLOBAL_PERMISSIONS_RESPONSE_FIELDS(F) \
    F(basicGlobalPermissions, "m_basicGlobalPermissions.toString()", wire::StrictBlob<GlobalPermissions>)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(BasicGlobalPermissionsResponse, BASIC_GLOBAL_PERMISSIONS_RESPONSE_FIELDS,
                                          MessageOption::None)
};

} // namespace client_server_protocol
