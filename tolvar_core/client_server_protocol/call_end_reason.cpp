#include "client_server_protocol/call_end_reason.h"

#include <QtDebug>

namespace client_server_protocol {

namespace {

const char *nameOf(qint32 value)
{
    switch (value) {
    case CallEndReason::Failed:
        return "Failed";
    case CallEndReason::RemoteEnded:
        return "RemoteEnded";
    case CallEndReason::Canceled:
        return "Canceled";
    case CallEndReason::Declined:
        return "Declined";
    case CallEndReason::AnsweredElsewhere:
        return "AnsweredElsewhere";
    case CallEndReason::DeclinedElsewhere:
        return "DeclinedElsewhere";
    case CallEndReason::Unanswered:
        return "Unanswered";
    }
    return nullptr;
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
    if (const char *name = nameOf(m_value))
        return QString::fromLatin1(name);
    qCritical() << "Unhandled m_value:" << m_value;
    return QString::number(m_value);
}

} // namespace client_server_protocol
