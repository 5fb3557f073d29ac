/*
 * Expands the message definition macro for UsersToRoomsChartResponse in one source file.
 */
#include "client_server_protocol/users_to_rooms_chart_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UsersToRoomsChartResponse)
} // namespace client_server_protocol
