#include "tolvar_server_control/network_message_type.h"

#include <QDebug>

namespace tolvar_server_control_protocol {

NetworkMessageType NetworkMessageType::fromInt16Value(qint16 value)
{
    switch (value) {
    case Unknown:
    case ServerErrorEvent:
    case PingRequest:
    case PingResponse:
    case ServerInitialInfoRequest:
    case ServerInitialInfoResponse:
    case CreateOrUpdateAdminAccountCommand:
        return Value(value);
    }
    qCritical() << "Unexpected value:" << value;
    return Unknown;
}

QString NetworkMessageType::name() const
{
    switch (m_value) {
    case Unknown:
        return QStringLiteral("Unknown");
    case ServerErrorEvent:
        return QStringLiteral("ServerErrorEvent");
    case PingRequest:
        return QStringLiteral("PingRequest");
    case PingResponse:
        return QStringLiteral("PingResponse");
    case ServerInitialInfoRequest:
        return QStringLiteral("ServerInitialInfoRequest");
    case ServerInitialInfoResponse:
        return QStringLiteral("ServerInitialInfoResponse");
    case CreateOrUpdateAdminAccountCommand:
        return QStringLiteral("CreateOrUpdateAdminAccountCommand");
    }
    qCritical() << "Unexpected m_value:" << m_value;
    return QString::number(m_value);
}

} // namespace tolvar_server_control_protocol
