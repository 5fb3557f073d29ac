#pragma once

#include <QMetaType>
#include <QSharedPointer>

#include "client_server_protocol/network_message.h"

Q_DECLARE_METATYPE(QSharedPointer<client_server_protocol::NetworkMessage>)

namespace tolvar_server_core_impl {

// The types that cross between the socket workers and the main thread in
// queued calls: "QSharedPointer<NetworkMessage>" and "Connection*". Once per
// process; any thread may call it.
void registerMetaTypes();

} // namespace tolvar_server_core_impl
