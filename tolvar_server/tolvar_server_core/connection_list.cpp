#include "tolvar_server_core/connection_list.h"

#include "client_server_protocol/network_message.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/connection_pool.h"

#include <QSet>
#include <QtDebug>

#include <algorithm>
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
    // A server has one pool: the list goes to its gate whole, with no copy.
    if (!isEmpty())
        first()->pool()->send(*this, networkMessage);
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
