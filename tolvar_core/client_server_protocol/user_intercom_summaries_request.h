#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for the current intercom summaries of the related users.
class UserIntercomSummariesRequest : public Request {
    TOLVAR_REQUEST(UserIntercomSummariesRequest, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
