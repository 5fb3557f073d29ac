#pragma once

#include <QString>
#include <QtGlobal>

// Who receives a test push; one Int32 on the wire. Every number is kept as
// sent: the request processing treats any number but SenderOnly as AllUsers.
class TestPushNotificationTarget {
public:
    enum Value : qint32 {
        SenderOnly = 0,
        AllUsers = 1,
    };

    constexpr TestPushNotificationTarget(qint32 value = SenderOnly)
        : m_value(value)
    {
    }

    qint32 value() const { return m_value; }

    // No conversion and no log line: the number read is the number held.
    static TestPushNotificationTarget fromInt(qint32 value) { return TestPushNotificationTarget(value); }
    // "SenderOnly", "AllUsers", or "Unknown" for any other number.
    QString name() const;

    friend bool operator==(TestPushNotificationTarget a, TestPushNotificationTarget b)
    {
        return a.m_value == b.m_value;
    }
    friend bool operator!=(TestPushNotificationTarget a, TestPushNotificationTarget b)
    {
        return a.m_value != b.m_value;
    }

private:
    qint32 m_value;
};
