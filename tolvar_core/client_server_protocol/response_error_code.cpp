#include "client_server_protocol/response_error_code.h"

#include <QtDebug>

using client_server_protocol::ResponseErrorCode;

ResponseErrorCode ResponseErrorCode::fromInt(int intValue)
{
    switch (intValue) {
    case NoError:
    case CommonError:
    case ClientError:
    case ServerError:
        return Value(intValue);
    }
    qCritical() << "Unexpected value:" << intValue;
    return CommonError;
}

QString ResponseErrorCode::name() const
{
    switch (m_value) {
    case NoError:
        return QStringLiteral("NoError");
    case CommonError:
        return QStringLiteral("CommonError");
    case ClientError:
        return QStringLiteral("ClientError");
    case ServerError:
        return QStringLiteral("ServerError");
    }
    qCritical() << "Unexpected m_value:" << int(m_value);
    return QString::number(m_value);
}
