#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/user_status.h"

namespace client_server_protocol {

// Changes an account's status. An unknown status number is logged and taken
// as Suspended (UserStatus::fromInt); the request still stands.
class SetUserStatusRequest : public Request {
#define SET_USER_STATUS_REQUEST_FIELDS(F) \
    F(userId, "m_userId", wire::Int64) \
    F(userStatus, "m_userStatus.name()", wire::Int8Enum<UserStatus>)
    TOLVAR_REQUEST(SetUserStatusRequest, SET_USER_STATUS_REQUEST_FIELDS, MessageOption::NoRequestIdInText)
};

// The request id and the error alone; defined in the request's source file.
class SetUserStatusResponse : public Response {
    TOLVAR_RESPONSE(SetUserStatusResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
