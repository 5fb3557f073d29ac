#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace tolvar_server_control_protocol {

// The kind of a control message: the signed 16-bit number at the head of
// every payload. 15 is reserved; 2 to 9 and above 15 are not defined.
class NetworkMessageType {
    Q_GADGET

public:
    enum Value : qint16 {
        Unknown = 0,
        ServerErrorEvent = 1,
        PingRequest = 10,
        PingResponse = 11,
        ServerInitialInfoRequest = 12,
        ServerInitialInfoResponse = 13,
        CreateOrUpdateAdminAccountCommand = 14,
    };
    Q_ENUM(Value)

    NetworkMessageType(Value value = Unknown)
        : m_value(value)
    {
    }

    qint16 value() const { return m_value; }

    // A number of no defined type logs "Unexpected value:" and gives Unknown.
    static NetworkMessageType fromInt16Value(qint16 value);
    // The enumerator's name; a stored number outside the table logs
    // "Unexpected m_value:" and gives the number.
    QString name() const;

    friend bool operator==(NetworkMessageType a, NetworkMessageType b) { return a.m_value == b.m_value; }
    friend bool operator!=(NetworkMessageType a, NetworkMessageType b) { return a.m_value != b.m_value; }

private:
    qint16 m_value;
};

} // namespace tolvar_server_control_protocol
