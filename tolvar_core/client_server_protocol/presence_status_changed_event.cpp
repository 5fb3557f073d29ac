/*
 * Takes reading, writing and cloning from the message macros and writes toString by hand, with
 * presenceStatusMapText rendering the map.
 */
#include "client_server_protocol/presence_status_changed_event.h"

namespace client_server_protocol {

TOLVAR_DEFINE_MESSAGE_FROM_ARGS(PresenceStatusChangedEvent)
TOLVAR_DEFINE_MESSAGE_TO_ARGS(PresenceStatusChangedEvent)
TOLVAR_DEFINE_MESSAGE_CLONE(PresenceStatusChangedEvent)

QString PresenceStatusChangedEvent::toString() const
{
    const QString name = type().name();
    // A null event prints the type's name and [Null], and its map is not read.
    if (isNull())
        return name + QStringLiteral("[Null]");
    return name + QStringLiteral("[m_presenceStatuses=")
           + client_server_protocol_impl::presenceStatusMapText(m_presenceStatuses) + QStringLiteral("]");
}

} // namespace client_server_protocol
