#pragma once

#include "client_server_protocol/impl/user_serializer.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The users found, in the order of the search. No error element on the wire;
// the users' password hashes travel empty (UserSerializer).
class SearchUserResponse : public Response {
#define SEARCH_USER_RESPONSE_FIELDS(F) \
    F(foundUsers, "m_foundUsers", wire::Entity<UserList, client_server_protocol_impl::UserSerializer>)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(SearchUserResponse, SEARCH_USER_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
