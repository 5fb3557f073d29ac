/*
 * Declares the message pair that sets global permissions for a single user, where the basic pair
 * names no user at all.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/global_permissions.h"

namespace client_server_protocol {

// Sets the personal global permissions of one user.
class SetPersonalGlobalPermissionsRequest : public Request {
// The user id comes first on the wire, then the permissions blob.
#define SET_PERSONAL_GLOBAL_PERMISSIONS_REQUEST_FIELDS(F) \
    F(userId, "m_userId", wire::Int64) \
    F(personalGlobalPermissions, "m_personalGlobalPermissions.toString()", wire::StrictBlob<GlobalPermissions>)
    TOLVAR_REQUEST(SetPersonalGlobalPermissionsRequest, SET_PERSONAL_GLOBAL_PERMISSIONS_REQUEST_FIELDS,
                   MessageOption::NoRequestIdInText)
};

// The request id and the error alone.
class SetPersonalGlobalPermissionsResponse : public Response {
    TOLVAR_RESPONSE(SetPersonalGlobalPermissionsResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
