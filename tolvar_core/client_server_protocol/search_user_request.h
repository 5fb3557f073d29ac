#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for the users whose name holds the phrase.
class SearchUserRequest : public Request {
#define SEARCH_USER_REQUEST_FIELDS(F) F(searchPhrase, "m_searchPhrase", wire::String)
    TOLVAR_REQUEST(SearchUserRequest, SEARCH_USER_REQUEST_FIELDS, MessageOption::NoRequestIdInText)
};

} // namespace client_server_protocol
