/*
 * Generates the search request's message code from its one field, the phrase.
 */
#include "client_server_protocol/search_user_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SearchUserRequest)
} // namespace client_server_protocol
