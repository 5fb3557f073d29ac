#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// The kind of a local data item. Stored in the database: the numbers must not change.
class LocalDataItemDataType {
    Q_GADGET

public:
    enum Value : quint8 {
        Undefined = 0,
        TextMessagesReadTimestamps = 1,
        StorageCache = 2,
    };
    Q_ENUM(Value)

    constexpr LocalDataItemDataType(Value value = Undefined)
        : m_value(value)
    {
    }

    // Any number outside the table gives Undefined after one critical line.
    static LocalDataItemDataType fromInt(int value);

    quint8 value() const { return m_value; }
    QString name() const;

    bool operator==(LocalDataItemDataType other) const { return m_value == other.m_value; }
    bool operator!=(LocalDataItemDataType other) const { return m_value != other.m_value; }

private:
    Value m_value;
};
