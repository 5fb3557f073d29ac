/*
 * Carries the control server's info request, whose one element is the request id. fromArgs and
 * toArgs mirror each other at index 0.
 */
#include "tolvar_server_control/server_initial_info_request.h"

namespace tolvar_server_control_protocol {

ServerInitialInfoRequest::ServerInitialInfoRequest()
    : Request(NetworkMessageType::ServerInitialInfoRequest)
{
}

ServerInitialInfoRequest::ServerInitialInfoRequest(qint32 requestId)
    : Request(NetworkMessageType::ServerInitialInfoRequest, requestId)
{
}

ServerInitialInfoRequest ServerInitialInfoRequest::fromArgs(const ArgList &args)
{
    qint32 requestId = 0;
    // A failed read gives the null request, which the parser tests for and drops.
    if (!args.getInt32(0, &requestId)) {
        logWrongArgs(args);
        return ServerInitialInfoRequest();
    }
    return ServerInitialInfoRequest(requestId);
}

ArgList ServerInitialInfoRequest::toArgs() const
{
    ArgList args;
    args.appendInt32(m_requestId);
    return args;
}

QString ServerInitialInfoRequest::toString() const
{
    // The text is built even for a null request, but fieldsText then shows Null instead.
    return fieldsText(QStringLiteral("m_requestId=") + QString::number(m_requestId));
}

} // namespace tolvar_server_control_protocol
