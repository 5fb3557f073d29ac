#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// A user's presence as its clients set it; 4 is not a value.
class PresenceStatus {
    Q_GADGET

public:
    enum Value : quint8 {
        Undefined = 0,
        Offline = 1,
        Available = 2,
        Away = 3,
        BusyWorking = 5,
        Sleeping = 6,
        BusyMeeting = 7,
    };
    Q_ENUM(Value)

    constexpr PresenceStatus(Value value = Undefined)
        : m_value(value)
    {
    }

    // Any number outside the table gives Undefined after one critical line.
    static PresenceStatus fromInt(int value);

    quint8 value() const { return m_value; }
    QString name() const;

    bool operator==(PresenceStatus other) const { return m_value == other.m_value; }
    bool operator!=(PresenceStatus other) const { return m_value != other.m_value; }

private:
    Value m_value;
};
