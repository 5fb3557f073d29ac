/*
 * Converts call end reasons from numbers and to names; one name table decides for both directions
 * which numbers are known.
 */
#include "client_server_protocol/call_end_reason.h"

#include <QtDebug>

namespace client_server_protocol {

namespace {

// The names in the order of the values.
const char *const Names[] = {
    "Failed", "RemoteEnded", "Canceled", "Declined", "AnsweredElsewhere", "DeclinedElsewhere", "Unanswered"};

const char *nameOf(qint32 value)
{
    // The value is the index: 3 gives "Declined", while -1 and 7 give nullptr. The bound follows
    // the table's size, so a new reason needs its name at the matching place.
    return value >= 0 && value < qint32(sizeof(Names) / sizeof(Names[0])) ? Names[value] : nullptr;
}

} // namespace

CallEndReason CallEndReason::fromInt(int intValue)
{
    if (nameOf(intValue))
        return Value(intValue);
    qCritical() << "Unexpected CallEndReason value:" << intValue;
    return Failed;
}

QString CallEndReason::name() const
{
    // The stored number is checked again, since the constructor takes a Value unchecked.
    if (const char *name = nameOf(m_value))
        return QString::fromLatin1(name);
    qCritical() << "Unhandled m_value:" << m_value;
    return QString::number(m_value);
}

} // namespace client_server_protocol
