/*
 * Declares the event that carries the full record of a newly created session to the client side of
 * the protocol's message classes.
 */
#pragma once

#include "client_server_protocol/impl/user_session_info_serializer.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// One of the user's sessions was created.
class UserSessionCreatedEvent : public NetworkMessage {
// The same serializer encodes the sessions in UserSessionInfosResponse, so changing it alters both
// messages.
#define USER_SESSION_CREATED_EVENT_FIELDS(F) \
    F(userSessionInfo, "m_userSessionInfo", \
      wire::Entity<UserSessionInfo, client_server_protocol_impl::UserSessionInfoSerializer>)
    TOLVAR_EVENT(UserSessionCreatedEvent, USER_SESSION_CREATED_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
