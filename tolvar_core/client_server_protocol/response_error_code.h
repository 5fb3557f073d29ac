#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace client_server_protocol {

// The kind of error a response carries; one signed byte on the wire.
class ResponseErrorCode {
    Q_GADGET

public:
    enum Value : qint8 {
        NoError = 0,
        CommonError = 1,
        ClientError = 2,
        ServerError = 3,
    };
    Q_ENUM(Value)

    ResponseErrorCode(Value value = NoError)
        : m_value(value)
    {
    }

    qint8 value() const { return m_value; }

    // A number outside the table logs "Unexpected value:" and gives CommonError.
    static ResponseErrorCode fromInt(int intValue);
    // A stored number outside the table logs "Unexpected m_value:" and gives the number.
    QString name() const;

    friend bool operator==(ResponseErrorCode a, ResponseErrorCode b) { return a.m_value == b.m_value; }
    friend bool operator!=(ResponseErrorCode a, ResponseErrorCode b) { return a.m_value != b.m_value; }

private:
    qint8 m_value;
};

} // namespace client_server_protocol
