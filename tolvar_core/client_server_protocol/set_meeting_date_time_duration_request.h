#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/date_time_duration.h"

namespace client_server_protocol {

// The new time of a meeting, in its 16-byte form; the null time cannot be sent.
class SetMeetingDateTimeDurationRequest : public Request {
#define SET_MEETING_DATE_TIME_DURATION_REQUEST_FIELDS(F) \
    F(textMessageId, "m_textMessageId", wire::StartsAt<wire::Int64, -1>) \
    F(meetingDateTimeDuration, "m_meetingDateTimeDuration.toDebugString()", \
      wire::DebugText<wire::NonNullBlob<DateTimeDuration>>)
    TOLVAR_REQUEST(SetMeetingDateTimeDurationRequest, SET_MEETING_DATE_TIME_DURATION_REQUEST_FIELDS,
                   MessageOption::NoNullInText)
};

class SetMeetingDateTimeDurationResponse : public Response {
    TOLVAR_RESPONSE(SetMeetingDateTimeDurationResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
