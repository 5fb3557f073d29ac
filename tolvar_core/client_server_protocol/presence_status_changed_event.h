#pragma once

#include "client_server_protocol/impl/network_message_util.h"
#include "client_server_protocol/impl/presence_status_map.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The new presence statuses of users, by user id. Its text is built from the
// type's name, not by the builder.
class PresenceStatusChangedEvent : public NetworkMessage {
#define PRESENCE_STATUS_CHANGED_EVENT_FIELDS(F) \
    F(presenceStatuses, "m_presenceStatuses", \
      wire::Entity<client_server_protocol_impl::PresenceStatusMap, client_server_protocol_impl::NetworkMessageUtil>)
    TOLVAR_EVENT(PresenceStatusChangedEvent, PRESENCE_STATUS_CHANGED_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
