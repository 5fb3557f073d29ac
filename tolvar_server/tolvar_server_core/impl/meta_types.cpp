/*
 * Registers the pointer types that queued calls carry, under the exact names given as strings.
 */
#include "tolvar_server_core/impl/meta_types.h"

#include "tolvar_server_core/connection.h"

void tolvar_server_core_impl::registerMetaTypes()
{
    // Initialisation of a local static is thread-safe, so simultaneous first callers still run the
    // lambda once.
    static const bool registered = [] {
        qRegisterMetaType<QSharedPointer<client_server_protocol::NetworkMessage>>("QSharedPointer<NetworkMessage>");
        qRegisterMetaType<Connection *>("Connection*");
        return true;
    }();
    Q_UNUSED(registered)
}
