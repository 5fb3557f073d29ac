#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Clears the top-level messages of a room that are older than an age or, when
// the age is -1, created in a range.
class ClearChatHistoryRequest : public Request {
#define CLEAR_CHAT_HISTORY_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(topLevelTextMessageMinAgeMillis, "m_topLevelTextMessageMinAgeMillis", \
      wire::Unprinted<wire::StartsAt<wire::Int64, -1>>) \
    F(topLevelTextMessageCreatedTimeRange, "m_topLevelTextMessageCreatedTimeRange.toString()", wire::TimeRangeElements)
    TOLVAR_REQUEST(ClearChatHistoryRequest, CLEAR_CHAT_HISTORY_REQUEST_FIELDS,
                   MessageOption::NoRequestIdInText | MessageOption::CheckAfterRead)

    // The creation times to clear on this server's clock: from 0 to now minus
    // the age, or the range; the null range (logged) when neither or both are set.
    TimeRange toLocalTimeTopLevelTextMessageCreatedTimeRange() const;

private:
    // An age makes the range that travels beside it meaningless.
    bool checkAfterRead();
};

class ClearChatHistoryResponse : public Response {
    TOLVAR_RESPONSE(ClearChatHistoryResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
