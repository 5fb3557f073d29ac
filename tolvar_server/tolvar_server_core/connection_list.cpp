#include "tolvar_server_core/connection_list.h"

#include "client_server_protocol/network_message.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/connection_pool.h"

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

// Below 0 until the handshake.
bool isPastHandshake(const Connection *connection)
{
    const int version = connection->clientProtocolVersion();
    return version >= 0 && version <= MaxClientProtocolVersion;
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
    // A server has one pool, and its connections are past the handshake
    // once logged in: the list itself goes to the gate, with no copy.
    ConnectionPool *pool = isEmpty() ? nullptr : first()->pool();
    bool isPassedWhole = true;
    for (Connection *connection : *this) {
        if (!isPastHandshake(connection) || connection->pool() != pool) {
            isPassedWhole = false;
            break;
        }
    }
    if (isPassedWhole) {
        if (pool != nullptr)
            pool->send(*this, networkMessage);
        return;
    }
    // Each pool's gate gets its own connections past the handshake.
    QVarLengthArray<std::pair<ConnectionPool *, ConnectionList>, 1> byPool;
    for (Connection *connection : *this) {
        if (!isPastHandshake(connection))
            continue;
        auto it = std::find_if(byPool.begin(), byPool.end(),
                               [connection](const auto &entry) { return entry.first == connection->pool(); });
        if (it == byPool.end()) {
            byPool.append({connection->pool(), ConnectionList()});
            it = byPool.end() - 1;
            it->second.reserve(size());
        }
        it->second.append(connection);
    }
    for (const auto &entry : byPool)
        entry.first->send(entry.second, networkMessage);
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
