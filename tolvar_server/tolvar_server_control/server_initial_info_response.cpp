/*
 * Carries the server program's answer to an info request: process id, working directory, and
 * listening host and port. toArgs writes the fields in the order in which fromArgs reads them by
 * index. Unlike the request, its text form comes from ToStringBuilder and not from fieldsText.
 */
#include "tolvar_server_control/server_initial_info_response.h"

#include "vudov_core/to_string_builder.h"

namespace tolvar_server_control_protocol {

// Leaves the request id at 0 and marks the message null, which is how fromArgs reports a failure.
ServerInitialInfoResponse::ServerInitialInfoResponse()
    : Response(NetworkMessageType::ServerInitialInfoResponse)
{
}

ServerInitialInfoResponse::ServerInitialInfoResponse(qint32 requestId, qint64 processId,
                                                     const QString &workingDirectory, const QString &host, quint16 port)
    : Response(NetworkMessageType::ServerInitialInfoResponse, requestId)
    , m_processId(processId)
    , m_workingDirectory(workingDirectory)
    , m_host(host)
    , m_port(port)
{
}

ServerInitialInfoResponse ServerInitialInfoResponse::fromArgs(const ArgList &args)
{
    qint32 requestId = 0;
    qint64 processId = 0;
    QString workingDirectory;
    QString host;
    quint16 port = 0;
    // The indexes are the wire order. The check stops at the first element that fails, and values
    // already read are discarded with the locals. Elements 2 and 3 are both strings, so swapping
    // them would still parse and go unnoticed.
    if (!args.getInt32(0, &requestId) || !args.getInt64(1, &processId) || !args.getString(2, &workingDirectory)
        || !args.getString(3, &host) || !args.getUInt16(4, &port)) {
        logWrongArgs(args);
        return ServerInitialInfoResponse();
    }
    return ServerInitialInfoResponse(requestId, processId, workingDirectory, host, port);
}

ArgList ServerInitialInfoResponse::toArgs() const
{
    ArgList args;
    // The id goes first, as in the request. A change of order or width here needs the same change
    // in fromArgs.
    args.appendInt32(m_requestId);
    args.appendInt64(m_processId);
    args.appendString(m_workingDirectory);
    args.appendString(m_host);
    args.appendUInt16(m_port);
    return args;
}

QString ServerInitialInfoResponse::toString() const
{
    // "isNull()" is an ordinary pair to the builder: a null response shows
    // its fields too.
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("isNull()"), isNull());
    builder.addInt(QStringLiteral("requestId()"), requestId());
    builder.addInt64(QStringLiteral("m_processId"), m_processId);
    builder.addString(QStringLiteral("m_workingDirectory"), m_workingDirectory);
    builder.addString(QStringLiteral("m_host"), m_host);
    // The 16-bit port widens to int without loss.
    builder.addInt(QStringLiteral("m_port"), m_port);
    return builder.toString();
}

} // namespace tolvar_server_control_protocol
