#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The sender's wished intercom rooms. The lists stay as sent, in their order
// and with repeats; the server sorts them when it builds the session's summary.
class SetUserIntercomSummaryRequest : public Request {
#define SET_USER_INTERCOM_SUMMARY_REQUEST_FIELDS(F) \
    F(listenInRoomIds, "m_listenInRoomIds", wire::Int64Vector) \
    F(talkToRoomIds, "m_talkToRoomIds", wire::Int64Vector) \
    F(watchVideoInRoomIds, "m_watchVideoInRoomIds", wire::Int64Vector) \
    F(streamVideoToRoomIds, "m_streamVideoToRoomIds", wire::Int64Vector)
    TOLVAR_REQUEST(SetUserIntercomSummaryRequest, SET_USER_INTERCOM_SUMMARY_REQUEST_FIELDS, MessageOption::None)
};

// The request id and the error alone; defined in the request's source file.
class SetUserIntercomSummaryResponse : public Response {
    TOLVAR_RESPONSE(SetUserIntercomSummaryResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
