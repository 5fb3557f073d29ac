/*
 * Expands the message definition macro for UsersToRoomsChartRequest in one source file.
 */
#include "client_server_protocol/users_to_rooms_chart_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UsersToRoomsChartRequest)
} // namespace client_server_protocol
