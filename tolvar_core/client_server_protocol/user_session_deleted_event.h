#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// One of the user's sessions ended, named by its session id hash.
class UserSessionDeletedEvent : public NetworkMessage {
#define USER_SESSION_DELETED_EVENT_FIELDS(F) F(userSessionIdHash, "m_userSessionIdHash", wire::Hex<wire::ByteArray>)
    TOLVAR_EVENT(UserSessionDeletedEvent, USER_SESSION_DELETED_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
