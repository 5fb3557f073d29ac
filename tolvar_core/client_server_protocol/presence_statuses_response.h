#pragma once

#include "client_server_protocol/impl/network_message_util.h"
#include "client_server_protocol/impl/presence_status_map.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The presence statuses of users, by user id. No error element on the wire.
// Its text is built from the type's name, not by the builder.
class PresenceStatusesResponse : public Response {
#define PRESENCE_STATUSES_RESPONSE_FIELDS(F) \
    F(onlineStatuses, "m_onlineStatuses", \
      wire::Entity<client_server_protocol_impl::PresenceStatusMap, client_server_protocol_impl::NetworkMessageUtil>)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(PresenceStatusesResponse, PRESENCE_STATUSES_RESPONSE_FIELDS,
                                          MessageOption::None)
};

} // namespace client_server_protocol
