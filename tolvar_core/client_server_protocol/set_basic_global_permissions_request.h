/*
 * Declares the request that carries a full set of basic global permissions, and its answer.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/global_permissions.h"

namespace client_server_protocol {

// Replaces the basic global permissions whole.
class SetBasicGlobalPermissionsRequest : public Request {
// The permissions are the only field, one blob with no user id beside it.
#define SET_BASIC_GLOBAL_PERMISSIONS_REQUEST_FIELDS(F) \
    F(basicGlobalPermissions, "m_basicGlobalPermissions.toString()", wire::StrictBlob<GlobalPermissions>)
    TOLVAR_REQUEST(SetBasicGlobalPermissionsRequest, SET_BASIC_GLOBAL_PERMISSIONS_REQUEST_FIELDS,
                   MessageOption::NoRequestIdInText)
};

// The request id and the error alone.
class SetBasicGlobalPermissionsResponse : public Response {
    TOLVAR_RESPONSE(SetBasicGlobalPermissionsResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
