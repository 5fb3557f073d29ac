/*
 * Defines the clear-history request and its response, and turns the request's age limit or time
 * range into one created-time range.
 */
#include "client_server_protocol/clear_chat_history_request.h"

#include <QDateTime>
#include <limits>

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(ClearChatHistoryRequest)
TOLVAR_DEFINE_MESSAGE(ClearChatHistoryResponse)

bool ClearChatHistoryRequest::checkAfterRead()
{
    // -1 means no age was given. A given age wins: the range is dropped, so a request read with
    // both keeps one source.
    if (m_topLevelTextMessageMinAgeMillis != -1)
        m_topLevelTextMessageCreatedTimeRange = TimeRange();
    return true;
}

// Gives the stored range as it is, or one computed from the age at the moment of the call, so
// later calls give a later end.
TimeRange ClearChatHistoryRequest::toLocalTimeTopLevelTextMessageCreatedTimeRange() const
{
    if (isNull())
        return TimeRange();
    const bool hasAge = m_topLevelTextMessageMinAgeMillis != -1;
    const bool hasRange = !m_topLevelTextMessageCreatedTimeRange.isNull();
    if (!hasAge && !hasRange) {
        qCritical() << "No source of truth";
        return TimeRange();
    }
    // Neither source is preferred here; having both gives the same default range as having none.
    if (hasAge && hasRange) {
        qCritical() << "Two different sources of truth";
        return TimeRange();
    }
    if (hasRange)
        return m_topLevelTextMessageCreatedTimeRange;
    // The age comes from a client: an end beyond the 64-bit range saturates.
    qint64 end = 0;
    // The end is now minus the age: at 1,000,000 ms an age of 60,000 gives the range 0 to 940,000.
    // Subtracting a hugely negative age overflows upwards, so the end becomes the maximum.
    if (__builtin_sub_overflow(QDateTime::currentMSecsSinceEpoch(), m_topLevelTextMessageMinAgeMillis, &end))
        end = m_topLevelTextMessageMinAgeMillis < 0 ? std::numeric_limits<qint64>::max()
                                                    : std::numeric_limits<qint64>::min();
    return TimeRange(0, end);
}
} // namespace client_server_protocol
