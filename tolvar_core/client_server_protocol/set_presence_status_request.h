#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/presence_status.h"

namespace client_server_protocol {

// The presence status that the sending user chooses; a number that is no
// status reads as Undefined (PresenceStatus::fromInt), the request still stands.
class SetPresenceStatusRequest : public Request {
#define SET_PRESENCE_STATUS_REQUEST_FIELDS(F) \
    F(presenceStatus, "m_presenceStatus.name()", wire::Int8Enum<PresenceStatus>)
    TOLVAR_REQUEST(SetPresenceStatusRequest, SET_PRESENCE_STATUS_REQUEST_FIELDS, MessageOption::None)
};

// The request id and the error alone; defined in the request's source file.
class SetPresenceStatusResponse : public Response {
    TOLVAR_RESPONSE(SetPresenceStatusResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
