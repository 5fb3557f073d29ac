#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QObject>

#include "udp_datagram_processor/impl/udp_connection.h"

namespace udp_datagram_processor_impl {

// Owns every UdpConnection, found by session id, by the id's hash and by
// user (newest first). Relay thread only.
class UdpConnectionPool : public QObject {
    Q_OBJECT

public:
    UdpConnectionPool(
        int maxAcceptedIvCount, QObject *parent,
        qint64 decryptFailureLogSummaryIntervalMs = UdpRelayLimits::DefaultDecryptFailureLogSummaryIntervalMs);
    ~UdpConnectionPool() override;

    // A session id that is there already: one critical line, no change.
    void createUdpConnection(qint64 userId, const QByteArray &userSessionId, const QByteArray &userSessionIdHash);
    // An unknown id: one critical line.
    void deleteUdpConnectionByUserSessionId(const QByteArray &userSessionId);

    // Null when absent.
    UdpConnection *udpConnectionByUserSessionId(const QByteArray &userSessionId) const;
    UdpConnection *udpConnectionByUserSessionIdHash(const QByteArray &userSessionIdHash) const;
    // Newest first.
    QList<UdpConnection *> udpConnectionsByUserId(qint64 userId) const;
    int udpConnectionCount() const { return m_udpConnectionsByUserSessionId.size(); }

private:
    int m_maxAcceptedIvCount;
    qint64 m_decryptFailureLogSummaryIntervalMs;
    QMultiHash<qint64, UdpConnection *> m_udpConnectionsByUserId;
    QHash<QByteArray, UdpConnection *> m_udpConnectionsByUserSessionId;
    QHash<QByteArray, UdpConnection *> m_udpConnectionsByUserSessionIdHash;
};

} // namespace udp_datagram_processor_impl
