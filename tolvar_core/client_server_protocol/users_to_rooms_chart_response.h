#pragma once

#include "client_server_protocol/impl/network_message_util.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Which users share which rooms with the requester. No error element on the wire.
class UsersToRoomsChartResponse : public Response {
#define USERS_TO_ROOMS_CHART_RESPONSE_FIELDS(F) \
    F(chart, "m_chart.toString()", wire::Entity<UsersToRoomsChart, client_server_protocol_impl::NetworkMessageUtil>)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(UsersToRoomsChartResponse, USERS_TO_ROOMS_CHART_RESPONSE_FIELDS,
                                          MessageOption::None)
};

} // namespace client_server_protocol
