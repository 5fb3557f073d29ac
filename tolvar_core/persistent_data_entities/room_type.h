#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <QtGlobal>

// Whether a room is private (its members only) or public.
// The number is the stored and transmitted form.
class RoomType {
    Q_GADGET

public:
    enum Value : qint8 {
        Private = 0,
        Public = 1,
    };
    Q_ENUM(Value)

    RoomType(Value value = Private)
        : m_value(value)
    {
    }

    qint8 value() const { return m_value; }

    // A number outside the class logs "Unexpected value:" and gives Private. Unknown numbers give Private: a room of unknown kind is not opened to everyone.
    static RoomType fromInt(int intValue);
    QString name() const;

    friend bool operator==(RoomType a, RoomType b) { return a.m_value == b.m_value; }
    friend bool operator!=(RoomType a, RoomType b) { return a.m_value != b.m_value; }

private:
    qint8 m_value;
};
