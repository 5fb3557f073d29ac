#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for the users-to-rooms chart, naming the checksum of the chart that the
// requester holds (the web API sends an empty one); an equal checksum is
// answered with the null chart.
class UsersToRoomsChartRequest : public Request {
#define USERS_TO_ROOMS_CHART_REQUEST_FIELDS(F) F(slaveChartChecksum, "m_slaveChartChecksum", wire::ByteArray)
    TOLVAR_REQUEST(UsersToRoomsChartRequest, USERS_TO_ROOMS_CHART_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
