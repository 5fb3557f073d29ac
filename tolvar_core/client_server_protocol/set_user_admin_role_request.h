#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Grants (true) or withdraws (false) the administrator role of an account.
class SetUserAdminRoleRequest : public Request {
#define SET_USER_ADMIN_ROLE_REQUEST_FIELDS(F) \
    F(userId, "m_userId", wire::Int64) \
    F(isAdmin, "m_isAdmin", wire::Bool)
    TOLVAR_REQUEST(SetUserAdminRoleRequest, SET_USER_ADMIN_ROLE_REQUEST_FIELDS, MessageOption::NoRequestIdInText)
};

// The request id and the error alone; defined in the request's source file.
class SetUserAdminRoleResponse : public Response {
    TOLVAR_RESPONSE(SetUserAdminRoleResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
