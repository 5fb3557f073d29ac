#include "tolvar_server_core/connection_list.h"

#include "client_server_protocol/network_message.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/tcp_socket_worker_thread.h"
#include "vudov_core/data_frame.h"

#include <QSet>
#include <QVarLengthArray>
#include <QtDebug>

#include <algorithm>
#include <utility>
#include <vector>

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
    // A selector's list holds each connection once and no null; any other
    // goes through the filter, which logs what it skips.
    if (hasNullOrRepeatedEntries()) {
        allByClientProtocolVersionRange(0, MaxClientProtocolVersion).sendToClients(networkMessage);
        return;
    }
    // Those of a pool that holds wait with it for the COMMIT; a server has
    // one pool, so a walk over the few found beats a hash per send.
    QVarLengthArray<std::pair<ConnectionPool *, ConnectionList>, 1> held;
    QList<TcpSocketWorker *> workers;
    for (Connection *connection : *this) {
        // Below 0 until the handshake.
        const int version = connection->clientProtocolVersion();
        if (version < 0 || version > MaxClientProtocolVersion)
            continue;
        ConnectionPool *pool = connection->pool();
        if (pool == nullptr || !pool->isHoldingMessages()) {
            if (workers.isEmpty())
                workers.reserve(size());
            workers.append(connection->tcpSocketWorker());
            continue;
        }
        auto it = std::find_if(held.begin(), held.end(), [pool](const auto &entry) { return entry.first == pool; });
        if (it == held.end()) {
            held.append({pool, ConnectionList()});
            it = held.end() - 1;
            it->second.reserve(size());
        }
        it->second.append(connection);
    }
    if (held.isEmpty() && workers.isEmpty())
        return;
    // Encoded and framed once for all; every worker writes the shared bytes.
    const QByteArray frame = DataFrame(networkMessage.toByteArray()).toByteArray();
    for (const auto &entry : held)
        entry.first->hold(entry.second, frame, networkMessage.type());
    if (!workers.isEmpty())
        sendFrameToWorkers(workers, frame, networkMessage.type());
}

bool ConnectionList::hasNullOrRepeatedEntries() const
{
    // Sorted in a buffer kept by the thread: no allocation once it has grown.
    thread_local std::vector<Connection *> sorted;
    sorted.assign(cbegin(), cend());
    std::sort(sorted.begin(), sorted.end());
    const bool result = (!sorted.empty() && sorted.front() == nullptr)
                        || std::adjacent_find(sorted.cbegin(), sorted.cend()) != sorted.cend();
    sorted.clear();
    return result;
}
