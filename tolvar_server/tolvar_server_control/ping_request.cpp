#include "tolvar_server_control/ping_request.h"

namespace tolvar_server_control_protocol {

PingRequest::PingRequest()
    : Request(NetworkMessageType::PingRequest)
{
}

PingRequest::PingRequest(qint32 requestId, qint64 clientTimestampUtcMillis, qint64 processId)
    : Request(NetworkMessageType::PingRequest, requestId)
    , m_clientTimestampUtcMillis(clientTimestampUtcMillis)
    , m_processId(processId)
{
}

PingRequest PingRequest::fromArgs(const ArgList &args)
{
    qint32 requestId = 0;
    qint64 clientTimestampUtcMillis = 0;
    qint64 processId = 0;
    if (!args.getInt32(0, &requestId) || !args.getInt64(1, &clientTimestampUtcMillis)
        || !args.getInt64(2, &processId)) {
        logWrongArgs(args);
        return PingRequest();
    }
    return PingRequest(requestId, clientTimestampUtcMillis, processId);
}

ArgList PingRequest::toArgs() const
{
    ArgList args;
    args.appendInt32(m_requestId);
    args.appendInt64(m_clientTimestampUtcMillis);
    args.appendInt64(m_processId);
    return args;
}

QString PingRequest::toString() const
{
    return fieldsText(QStringLiteral("m_requestId=%1, m_clientTimestampUtcMillis=%2")
                          .arg(m_requestId)
                          .arg(m_clientTimestampUtcMillis));
}

} // namespace tolvar_server_control_protocol
