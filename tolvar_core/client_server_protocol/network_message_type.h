#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

#include "client_server_protocol/network_message_type_table.h"

namespace client_server_protocol {

// The kind of a protocol message: the 16-bit number at the head of every
// payload. Numbers lie between 0 and 371 with gaps; 0 (Unknown) stands for a
// message of no valid type.
class NetworkMessageType {
public:
    enum Value : qint16 {
#define TOLVAR_NETWORK_MESSAGE_TYPE_ENUMERATOR(number, name, kind, errorResponse) name = number,
        TOLVAR_NETWORK_MESSAGE_TYPES(TOLVAR_NETWORK_MESSAGE_TYPE_ENUMERATOR)
#undef TOLVAR_NETWORK_MESSAGE_TYPE_ENUMERATOR
    };

    NetworkMessageType(Value value = Unknown)
        : m_value(value)
    {
    }

    qint16 value() const
    {
        return m_value;
    }

    // A number outside the table logs "Unexpected value:" and gives Unknown;
    // 0 gives Unknown silently.
    static NetworkMessageType fromInt16Value(qint16 value);
    // The table's name; a stored number outside it logs "Unexpected m_value:"
    // and gives the number.
    QString name() const;
    // Every value in declaration order; built once, on any thread.
    static const QVector<NetworkMessageType> &allValues();

    friend bool operator==(NetworkMessageType a, NetworkMessageType b)
    {
        return a.m_value == b.m_value;
    }
    friend bool operator!=(NetworkMessageType a, NetworkMessageType b)
    {
        return a.m_value != b.m_value;
    }

private:
    qint16 m_value;
};

} // namespace client_server_protocol
