#include "tolvar_server_core/connection_list.h"

#include "client_server_protocol/network_message.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/tcp_socket_worker_thread.h"

#include <QHash>
#include <QSet>
#include <QtDebug>

#include <algorithm>

namespace {

constexpr short MaxClientProtocolVersion = 32767;

void logNullEntry()
{
    qCritical() << "The nullptr encountered while a Connection* expected.";
}

} // namespace

ConnectionList ConnectionList::allByClientProtocolVersionRange(short minVersion, short maxVersion) const
{
    ConnectionList result;
    QSet<Connection *> taken;
    for (Connection *connection : *this) {
        if (connection == nullptr) {
            logNullEntry();
            continue;
        }
        if (taken.contains(connection)) {
            qCritical() << "Duplicate connection encountered. Ignored.";
            continue;
        }
        const int version = connection->clientProtocolVersion();
        if (version >= minVersion && version <= maxVersion) {
            taken.insert(connection);
            result.append(connection);
        }
    }
    return result;
}

void ConnectionList::removeAllByUserSessionId(const QByteArray &userSessionId)
{
    auto isRemoved = [&userSessionId](Connection *connection) {
        if (connection == nullptr) {
            logNullEntry();
            return true;
        }
        return connection->userSessionId() == userSessionId;
    };
    erase(std::remove_if(begin(), end(), isRemoved), end());
}

void ConnectionList::sendToClients(const client_server_protocol::NetworkMessage &networkMessage) const
{
    const ConnectionList recipients = allByClientProtocolVersionRange(0, MaxClientProtocolVersion);
    if (recipients.isEmpty())
        return;
    // Encoded once for all; each worker frames the shared bytes.
    const QByteArray payload = networkMessage.toByteArray();
    // Those of a pool that holds wait with it for the COMMIT.
    QHash<ConnectionPool *, ConnectionList> held;
    QList<TcpSocketWorker *> workers;
    workers.reserve(recipients.size());
    for (Connection *connection : recipients) {
        ConnectionPool *pool = connection->pool();
        if (pool != nullptr && pool->isHoldingMessages())
            held[pool].append(connection);
        else
            workers.append(connection->tcpSocketWorker());
    }
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        it.key()->hold(it.value(), payload, networkMessage.type());
    if (!workers.isEmpty())
        sendPayloadToWorkers(workers, payload, networkMessage.type());
}
