#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Tells whether the connection now belongs to the session. Its outcome
// travels in the status alone: an error response reaches the client as
// UnknownError.
class InitConnectionResponse : public Response {
public:
    enum Status : qint8 {
        Success = 0,
        NoSuchUserSessionError = 1,
        UnknownError = 3,
    };

    // 0, 1 and 3 map to themselves; any other number logs
    // "Unexpected statusValue:" and gives UnknownError.
    static Status castToStatus(qint8 statusValue);

#define INIT_CONNECTION_RESPONSE_FIELDS(F) \
    F(status, "m_status", wire::CastInt8<Status, &InitConnectionResponse::castToStatus, UnknownError>)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(InitConnectionResponse, INIT_CONNECTION_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
