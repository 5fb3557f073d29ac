#include "persistent_data_entities/text_message_type.h"

#include <QDebug>

TextMessageType TextMessageType::fromInt(int intValue)
{
    switch (intValue) {
    case Regular:
    case Issue:
    case Meeting:
        return TextMessageType(Value(intValue));
    default:
        break;
    }
    qCritical() << "Unexpected value:" << intValue;
    return TextMessageType(Regular);
}

QString TextMessageType::name() const
{
    switch (m_value) {
    case Regular:
        return QStringLiteral("Regular");
    case Issue:
        return QStringLiteral("Issue");
    case Meeting:
        return QStringLiteral("Meeting");
    default:
        break;
    }
    qCritical() << "Unexpected m_value:" << int(m_value);
    return QString::number(m_value);
}
