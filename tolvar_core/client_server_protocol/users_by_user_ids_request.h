#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for the records of the users with these ids, kept as sent.
class UsersByUserIdsRequest : public Request {
#define USERS_BY_USER_IDS_REQUEST_FIELDS(F) F(userIds, "m_userIds", wire::JoinedIds<wire::Int64Vector>)
    TOLVAR_REQUEST(UsersByUserIdsRequest, USERS_BY_USER_IDS_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
