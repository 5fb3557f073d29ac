#pragma once

#include "client_server_protocol/impl/user_serializer.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The users found among the requested ids. No error element on the wire;
// the users' password hashes travel empty (UserSerializer).
class UsersByUserIdsResponse : public Response {
#define USERS_BY_USER_IDS_RESPONSE_FIELDS(F) \
    F(users, "m_users", wire::Entity<UserList, client_server_protocol_impl::UserSerializer>)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(UsersByUserIdsResponse, USERS_BY_USER_IDS_RESPONSE_FIELDS,
                                          MessageOption::None)
};

} // namespace client_server_protocol
