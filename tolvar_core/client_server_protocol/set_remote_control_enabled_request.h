#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The users allowed to control the sender remotely in one room; an empty list
// allows nobody. The null request names room -1.
class SetRemoteControlEnabledRequest : public Request {
#define SET_REMOTE_CONTROL_ENABLED_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::StartsAt<wire::Int64, -1>) \
    F(enabledUserIds, "m_enabledUserIds", wire::JoinedIds<wire::Int64Vector, '[', ']'>)
    TOLVAR_REQUEST(SetRemoteControlEnabledRequest, SET_REMOTE_CONTROL_ENABLED_REQUEST_FIELDS,
                   MessageOption::IsNullCallInText)
};

// The request id and the error alone; defined in the request's source file.
class SetRemoteControlEnabledResponse : public Response {
    TOLVAR_RESPONSE(SetRemoteControlEnabledResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
