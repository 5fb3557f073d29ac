#include "tolvar_server_control/server_error_event.h"

namespace tolvar_server_control_protocol {

ServerErrorEvent::ServerErrorEvent()
    : NetworkMessage(NetworkMessageType::ServerErrorEvent, true)
{
}

ServerErrorEvent::ServerErrorEvent(const QString &explanation)
    : NetworkMessage(NetworkMessageType::ServerErrorEvent, false)
    , m_explanation(explanation)
{
}

ServerErrorEvent ServerErrorEvent::fromArgs(const ArgList &args)
{
    QString explanation;
    if (!args.getString(0, &explanation)) {
        logWrongArgs(args);
        return ServerErrorEvent();
    }
    return ServerErrorEvent(explanation);
}

ArgList ServerErrorEvent::toArgs() const
{
    ArgList args;
    args.appendString(m_explanation);
    return args;
}

QString ServerErrorEvent::toString() const
{
    return fieldsText(QStringLiteral("m_explanation=") + m_explanation);
}

} // namespace tolvar_server_control_protocol
