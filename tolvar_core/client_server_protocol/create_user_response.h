#pragma once

#include "client_server_protocol/impl/user_serializer.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The created account, sent without its password hash; a null user (empty
// bytes) when the creation failed.
class CreateUserResponse : public Response {
#define CREATE_USER_RESPONSE_FIELDS(F) \
    F(createdUser, "m_createdUser", wire::Entity<User, client_server_protocol_impl::UserSerializer>)
    TOLVAR_RESPONSE(CreateUserResponse, CREATE_USER_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
