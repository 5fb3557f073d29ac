/*
 * Turns room ids into sessions in two steps: room to user ids through the stored map, then user id
 * to sessions through the pool. relayTargets runs that lookup on the sender's talk rooms and keeps
 * the sessions that themselves receive from one of those rooms. Membership only yields candidates;
 * each session's own summary decides.
 */
#include "udp_datagram_processor/impl/udp_datagram_dispatcher.h"

#include "udp_datagram_processor/impl/udp_connection_pool.h"
#include "vudov_core/container_util.h"

#include <QSet>

namespace udp_datagram_processor_impl {

UdpDatagramDispatcher::UdpDatagramDispatcher(UdpConnectionPool *pool, QObject *parent)
    : QObject(parent)
    , m_pool(pool)
{
}

void UdpDatagramDispatcher::setUserIdsByRoomId(const QMap<qint64, QVector<qint64>> &userIdsByRoomId)
{
    m_userIdsByRoomId = userIdsByRoomId;
}

UdpConnectionList UdpDatagramDispatcher::udpConnectionsByRoomIds(const QVector<qint64> &roomIds) const
{
    UdpConnectionList result;
    // A user in two of the rooms is found twice. With room 1 = {1, 2} and room 2 = {1, 4}, ids {1,
    // 2} yield the sessions of users 1, 2, 4: the set filters, the list keeps the order.
    QSet<UdpConnection *> taken;
    for (qint64 roomId : roomIds) {
        const auto room = m_userIdsByRoomId.constFind(roomId);
        if (room == m_userIdsByRoomId.constEnd())
            continue;
        for (qint64 userId : room.value()) {
            for (UdpConnection *connection : m_pool->udpConnectionsByUserId(userId)) {
                if (!taken.contains(connection)) {
                    taken.insert(connection);
                    result.append(connection);
                }
            }
        }
    }
    return result;
}

UdpConnectionList UdpDatagramDispatcher::relayTargets(const UdpConnection *sender) const
{
    const QVector<qint64> &talkRoomIds = sender->userIntercomSummary().peersToStreamAudioTo().roomIds();
    UdpConnectionList targets;
    // The candidates come each once, so no target repeats.
    for (UdpConnection *candidate : udpConnectionsByRoomIds(talkRoomIds)) {
        if (candidate == sender && !sender->isVoiceEchoEnabled())
            continue;
        if (ContainerUtil::intersects(candidate->userIntercomSummary().peersToReceiveAudioFrom().roomIds(),
                                      talkRoomIds))
            targets.append(candidate);
    }
    return targets;
}

} // namespace udp_datagram_processor_impl
