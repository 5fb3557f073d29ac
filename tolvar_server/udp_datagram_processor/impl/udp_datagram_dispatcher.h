#pragma once

#include <QMap>
#include <QObject>
#include <QVector>
#include <QtGlobal>

#include "udp_datagram_processor/impl/udp_connection.h"

namespace udp_datagram_processor_impl {

class UdpConnectionPool;

using UdpConnectionList = QVector<UdpConnection *>;

// Finds where an audio frame goes: the sessions of the users related to the
// rooms the sender talks to that listen in one of those rooms. Holds its own
// copy of the room memberships. Relay thread only.
class UdpDatagramDispatcher : public QObject {
    Q_OBJECT

public:
    UdpDatagramDispatcher(UdpConnectionPool *pool, QObject *parent);

    // Room id to its users, ascending.
    void setUserIdsByRoomId(const QMap<qint64, QVector<qint64>> &userIdsByRoomId);
    const QMap<qint64, QVector<qint64>> &userIdsByRoomId() const { return m_userIdsByRoomId; }

    // The sessions of the rooms' users, each once, in order of discovery.
    UdpConnectionList udpConnectionsByRoomIds(const QVector<qint64> &roomIds) const;
    // The listeners of the rooms the sender talks to; the sender itself only
    // with voice echo on.
    UdpConnectionList relayTargets(const UdpConnection *sender) const;

private:
    UdpConnectionPool *m_pool;
    QMap<qint64, QVector<qint64>> m_userIdsByRoomId;
};

} // namespace udp_datagram_processor_impl
