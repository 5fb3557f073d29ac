#pragma once

#include <QString>
#include <QtGlobal>

namespace client_server_protocol {

// Why a call ended; one signed byte on the wire.
class CallEndReason {
public:
    enum Value : qint32 {
        Failed = 0,
        RemoteEnded = 1,
        Canceled = 2,
        Declined = 3,
        AnsweredElsewhere = 4,
        DeclinedElsewhere = 5,
        Unanswered = 6,
    };

    constexpr CallEndReason(Value value = Failed)
        : m_value(value)
    {
    }

    qint32 value() const { return m_value; }

    // A number outside the table logs "Unexpected CallEndReason value:" and
    // gives Failed.
    static CallEndReason fromInt(int intValue);
    // The value's name; a stored number outside the table logs "Unhandled
    // m_value:" and gives the number.
    QString name() const;

    friend bool operator==(CallEndReason a, CallEndReason b) { return a.m_value == b.m_value; }
    friend bool operator!=(CallEndReason a, CallEndReason b) { return a.m_value != b.m_value; }

private:
    qint32 m_value;
};

} // namespace client_server_protocol
