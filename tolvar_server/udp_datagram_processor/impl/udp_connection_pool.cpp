/*
 * Creates and destroys the sessions' connections and keeps three indexes over the same pointers.
 * Creation and deletion have to change all three together, or a lookup could return a deleted
 * connection. The index by session id decides whether a connection exists.
 */
#include "udp_datagram_processor/impl/udp_connection_pool.h"

#include <QtDebug>

namespace udp_datagram_processor_impl {

UdpConnectionPool::UdpConnectionPool(int maxAcceptedIvCount, QObject *parent, qint64 decryptFailureLogSummaryIntervalMs)
    : QObject(parent)
    , m_maxAcceptedIvCount(maxAcceptedIvCount)
    , m_decryptFailureLogSummaryIntervalMs(decryptFailureLogSummaryIntervalMs)
{
}

UdpConnectionPool::~UdpConnectionPool()
{
    // Only this index is walked, since it holds each connection once. The pool, which is also
    // their owner object, is still intact at this point.
    qDeleteAll(m_udpConnectionsByUserSessionId);
}

void UdpConnectionPool::createUdpConnection(qint64 userId, const QByteArray &userSessionId,
                                            const QByteArray &userSessionIdHash)
{
    // Checked before anything is built, so a duplicate uses up no audio channel id.
    if (m_udpConnectionsByUserSessionId.contains(userSessionId)) {
        qCritical() << "This UdpConnectionPool contains UdpConnection with given userSessionId";
        return;
    }
    auto *connection = new UdpConnection(userId, userSessionId, userSessionIdHash, m_maxAcceptedIvCount, this,
                                         m_decryptFailureLogSummaryIntervalMs);
    // QMultiHash gives the values of one key most recently inserted first.
    m_udpConnectionsByUserId.insert(userId, connection);
    m_udpConnectionsByUserSessionId.insert(userSessionId, connection);
    m_udpConnectionsByUserSessionIdHash.insert(userSessionIdHash, connection);
}

void UdpConnectionPool::deleteUdpConnectionByUserSessionId(const QByteArray &userSessionId)
{
    // Removes and returns the entry in one step, or gives null for an unknown id.
    UdpConnection *connection = m_udpConnectionsByUserSessionId.take(userSessionId);
    if (connection == nullptr) {
        qCritical() << "UdpConnection not found by userSessionId";
        return;
    }
    m_udpConnectionsByUserSessionIdHash.remove(connection->userSessionIdHash());
    // Removes this pair only, so the user's other sessions stay. The keys are read from the
    // connection, so it is deleted last.
    m_udpConnectionsByUserId.remove(connection->userId(), connection);
    delete connection;
}

UdpConnection *UdpConnectionPool::udpConnectionByUserSessionId(const QByteArray &userSessionId) const
{
    return m_udpConnectionsByUserSessionId.value(userSessionId);
}

UdpConnection *UdpConnectionPool::udpConnectionByUserSessionIdHash(const QByteArray &userSessionIdHash) const
{
    return m_udpConnectionsByUserSessionIdHash.value(userSessionIdHash);
}

QList<UdpConnection *> UdpConnectionPool::udpConnectionsByUserId(qint64 userId) const
{
    return m_udpConnectionsByUserId.values(userId);
}

} // namespace udp_datagram_processor_impl
