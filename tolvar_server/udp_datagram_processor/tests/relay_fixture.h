#pragma once

#include "client_server_protocol/user_session_id_hash.h"
#include "udp_datagram_processor/impl/udp_connection.h"
#include "udp_datagram_processor/impl/udp_connection_pool.h"
#include "udp_datagram_processor/impl/udp_datagram_dispatcher.h"
#include "udp_datagram_processor/impl/udp_datagram_processor_impl.h"
#include "udp_testing/udp_test_client.h"
#include "vudov_core/random_util.h"

#include <QHostAddress>
#include <QMap>
#include <QUdpSocket>
#include <QVector>

#include <memory>
#include <vector>

namespace udp_test {

// The relay's implementation object on this thread, bound at a free port on
// every address, with sessions made straight in its pool and a session that
// echoes itself in a room of its own (the barrier).
class RelayFixture {
public:
    static constexpr qint64 BarrierUserId = 1000;
    static constexpr qint64 BarrierRoomId = 1000;

    explicit RelayFixture(const UdpRelayLimits &limits = UdpRelayLimits())
        : m_impl(limits)
    {
        m_impl.restartUdpListener(QHostAddress::Any, 0);
        m_barrier = addSession(BarrierUserId, {BarrierRoomId}, {BarrierRoomId});
        connection(BarrierUserId)->setVoiceEchoEnabled(true);
        setRoom(BarrierRoomId, {BarrierUserId});
    }

    udp_datagram_processor_impl::UdpDatagramProcessorImpl &impl() { return m_impl; }
    quint16 port() const { return m_impl.udpSocket()->localPort(); }

    // A session of the user with a fresh key that listens and talks in the
    // rooms; its client sends to the relay.
    UdpTestClient *addSession(qint64 userId, const QVector<qint64> &listenRoomIds, const QVector<qint64> &talkRoomIds)
    {
        const QByteArray id = RandomUtil::randomBytes(32);
        const QByteArray hash = client_server_protocol::userSessionIdHash(id);
        const QByteArray key = AesCrypt::generateKey();
        m_impl.udpConnectionPool()->createUdpConnection(userId, id, hash);
        udp_datagram_processor_impl::UdpConnection *created =
            m_impl.udpConnectionPool()->udpConnectionByUserSessionId(id);
        created->setUdpCryptKey(key);
        created->setUserIntercomSummary(UserIntercomSummary(userId, listenRoomIds, talkRoomIds, {}, {}));
        m_clients.push_back(std::make_unique<UdpTestClient>(id, hash, key, port()));
        m_connections.insert(userId, created);
        return m_clients.back().get();
    }
    // The newest session of the user.
    udp_datagram_processor_impl::UdpConnection *connection(qint64 userId) const { return m_connections.value(userId); }

    void setRoom(qint64 roomId, const QVector<qint64> &userIds)
    {
        m_rooms.insert(roomId, userIds);
        m_impl.udpDatagramDispatcher()->setUserIdsByRoomId(m_rooms);
    }

    // Every datagram sent to the relay before has been handled.
    bool barrier() { return passBarrier(m_barrier); }

private:
    udp_datagram_processor_impl::UdpDatagramProcessorImpl m_impl;
    std::vector<std::unique_ptr<UdpTestClient>> m_clients;
    QMap<qint64, udp_datagram_processor_impl::UdpConnection *> m_connections;
    QMap<qint64, QVector<qint64>> m_rooms;
    UdpTestClient *m_barrier = nullptr;
};

} // namespace udp_test
