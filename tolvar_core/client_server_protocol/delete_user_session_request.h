#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Ends the session named by its session id hash (carried as sent, its length
// untested). A failed read logs the reader's error text alone.
class DeleteUserSessionRequest : public Request {
#define DELETE_USER_SESSION_REQUEST_FIELDS(F) F(userSessionIdHash, "userSessionIdHash", wire::Hex<wire::ByteArray>)
    TOLVAR_REQUEST(DeleteUserSessionRequest, DELETE_USER_SESSION_REQUEST_FIELDS, MessageOption::None)
};

// The request id and the error alone; defined in the request's source file.
class DeleteUserSessionResponse : public Response {
    TOLVAR_RESPONSE(DeleteUserSessionResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
