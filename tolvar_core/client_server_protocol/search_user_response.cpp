/*
 * Generates the response's message code, with the users written by UserSerializer.
 */
#include "client_server_protocol/search_user_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SearchUserResponse)
} // namespace client_server_protocol
