#include "persistent_data_entities/room_type.h"

#include <QDebug>

RoomType RoomType::fromInt(int intValue)
{
    switch (intValue) {
    case Private:
    case Public:
        return RoomType(Value(intValue));
    default:
        break;
    }
    qCritical() << "Unexpected value:" << intValue;
    return RoomType(Private);
}

QString RoomType::name() const
{
    switch (m_value) {
    case Private:
        return QStringLiteral("Private");
    case Public:
        return QStringLiteral("Public");
    default:
        break;
    }
    qCritical() << "Unexpected m_value:" << int(m_value);
    return QString::number(m_value);
}
