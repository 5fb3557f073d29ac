#include "persistent_data_entities/text_message_priority.h"

#include <QDebug>

TextMessagePriority TextMessagePriority::fromInt(int intValue)
{
    switch (intValue) {
    case Blocker:
    case Critical:
    case High:
    case Normal:
    case Low:
    case Trivial:
        return TextMessagePriority(Value(intValue));
    default:
        break;
    }
    qCritical() << "Unexpected value:" << intValue;
    return TextMessagePriority(Normal);
}

QString TextMessagePriority::name() const
{
    switch (m_value) {
    case Blocker:
        return QStringLiteral("Blocker");
    case Critical:
        return QStringLiteral("Critical");
    case High:
        return QStringLiteral("High");
    case Normal:
        return QStringLiteral("Normal");
    case Low:
        return QStringLiteral("Low");
    case Trivial:
        return QStringLiteral("Trivial");
    default:
        break;
    }
    qCritical() << "Unexpected m_value:" << int(m_value);
    return QString::number(m_value);
}
