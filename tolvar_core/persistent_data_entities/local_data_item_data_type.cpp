#include "persistent_data_entities/local_data_item_data_type.h"

#include <QDebug>

LocalDataItemDataType LocalDataItemDataType::fromInt(int value)
{
    switch (value) {
    case Undefined:
    case TextMessagesReadTimestamps:
    case StorageCache:
        return LocalDataItemDataType(static_cast<Value>(value));
    }
    qCritical() << "Unexpected value:" << value;
    return LocalDataItemDataType(Undefined);
}

QString LocalDataItemDataType::name() const
{
    switch (m_value) {
    case Undefined:
        return QStringLiteral("Undefined");
    case TextMessagesReadTimestamps:
        return QStringLiteral("TextMessagesReadTimestamps");
    case StorageCache:
        return QStringLiteral("StorageCache");
    }
    qCritical() << "Unexpected m_value:" << QString::number(int(m_value));
    return QString::number(int(m_value));
}
