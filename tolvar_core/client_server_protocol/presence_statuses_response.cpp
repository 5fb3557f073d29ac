/*
 * Takes reading, writing and cloning from the message macros and writes toString by hand, adding
 * the request id and error to the map's text.
 */
#include "client_server_protocol/presence_statuses_response.h"

namespace client_server_protocol {

TOLVAR_DEFINE_MESSAGE_FROM_ARGS(PresenceStatusesResponse)
TOLVAR_DEFINE_MESSAGE_TO_ARGS(PresenceStatusesResponse)
TOLVAR_DEFINE_MESSAGE_CLONE(PresenceStatusesResponse)

QString PresenceStatusesResponse::toString() const
{
    const QString name = type().name();
    if (isNull())
        return name + QStringLiteral("[Null]");
    // The text shows m_error even though the wire form has no error element.
    return name + QStringLiteral("[m_requestId=") + QString::number(requestId()) + QStringLiteral(", m_error=")
           + error().toString() + QStringLiteral(", m_onlineStatuses=")
           + client_server_protocol_impl::presenceStatusMapText(m_onlineStatuses) + QStringLiteral("]");
}

} // namespace client_server_protocol
