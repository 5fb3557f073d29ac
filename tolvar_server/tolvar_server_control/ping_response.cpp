#include "tolvar_server_control/ping_response.h"

namespace tolvar_server_control_protocol {

PingResponse::PingResponse()
    : Response(NetworkMessageType::PingResponse)
{
}

PingResponse::PingResponse(qint32 requestId, qint64 clientTimestampUtcMillis)
    : Response(NetworkMessageType::PingResponse, requestId)
    , m_clientTimestampUtcMillis(clientTimestampUtcMillis)
{
}

PingResponse PingResponse::fromArgs(const ArgList &args)
{
    qint32 requestId = 0;
    qint64 clientTimestampUtcMillis = 0;
    if (!args.getInt32(0, &requestId) || !args.getInt64(1, &clientTimestampUtcMillis)) {
        logWrongArgs(args);
        return PingResponse();
    }
    return PingResponse(requestId, clientTimestampUtcMillis);
}

ArgList PingResponse::toArgs() const
{
    ArgList args;
    args.appendInt32(m_requestId);
    args.appendInt64(m_clientTimestampUtcMillis);
    return args;
}

QString PingResponse::toString() const
{
    return fieldsText(QStringLiteral("m_requestId=%1, m_clientTimestampUtcMillis=%2")
                          .arg(m_requestId)
                          .arg(m_clientTimestampUtcMillis));
}

} // namespace tolvar_server_control_protocol
