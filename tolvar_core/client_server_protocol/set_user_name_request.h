/*
 * Declares the rename request as a field list that the request macro takes.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Renames an account.
class SetUserNameRequest : public Request {
// The user id travels before the name, so keep this order.
#define SET_USER_NAME_REQUEST_FIELDS(F) \
    F(userId, "m_userId", wire::Int64) \
    F(userName, "m_userName", wire::String)
    TOLVAR_REQUEST(SetUserNameRequest, SET_USER_NAME_REQUEST_FIELDS, MessageOption::NoRequestIdInText)
};

} // namespace client_server_protocol
