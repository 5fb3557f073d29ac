#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for the sessions of a user; the server answers with the sender's own
// sessions whatever the id says.
class UserSessionInfosRequest : public Request {
#define USER_SESSION_INFOS_REQUEST_FIELDS(F) F(userId, "m_userId", wire::Int64)
    TOLVAR_REQUEST(UserSessionInfosRequest, USER_SESSION_INFOS_REQUEST_FIELDS, MessageOption::IsNullCallInText)
};

} // namespace client_server_protocol
