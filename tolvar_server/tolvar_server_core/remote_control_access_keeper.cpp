/*
 * Keeps, per room, the ids of the users who may control the screen shared from one session, and
 * sends the affected users an event when a list changes. setRemoteControlEnabled() stores a list
 * first and then sends through sendToUsers(); an empty list in an event means control is gone.
 * While a list exists, two pool signals are followed: a new session of a listed user makes the
 * keeper send his lists again, and the end of the keeper's own session clears them all.
 * followPoolWhileGranting() has to run after each change that can make the map empty or non-empty.
 */
#include "tolvar_server_core/remote_control_access_keeper.h"

#include "client_server_protocol/remote_control_enabled_event.h"
#include "tolvar_server_core/connection_selector.h"
#include "tolvar_server_core/user_session_pool.h"

#include <algorithm>
#include <iterator>

RemoteControlAccessKeeper::RemoteControlAccessKeeper(UserSessionPool *userSessionPool, ConnectionPool *connectionPool,
                                                     Engine *engine, const QByteArray &userSessionId)
    : m_userSessionPool(userSessionPool)
    , m_connectionPool(connectionPool)
    , m_engine(engine)
    , m_userSessionId(userSessionId)
{
}

void RemoteControlAccessKeeper::followPoolWhileGranting()
{
    // Without grants both handlers have nothing to do; listening only while
    // there are some keeps the pool's signals from reaching every keeper of
    // every session (a cost that grows with the square of the sessions).
    const bool isGranting = !m_enabledUserIdsByRoomId.isEmpty();
    // One handle stands for both, as the two connections are made and cut together, so a repeated
    // call changes nothing.
    if (isGranting == bool(m_createdConnection))
        return;
    if (!isGranting) {
        disconnect(m_createdConnection);
        disconnect(m_destroyedConnection);
        m_createdConnection = {};
        m_destroyedConnection = {};
        return;
    }
    m_createdConnection = connect(m_userSessionPool, &UserSessionPool::userSessionCreated, this,
                                  &RemoteControlAccessKeeper::onPoolUserSessionCreated, Qt::DirectConnection);
    // Direct, so that the handler runs before the emit returns: it reads the session pointer, and
    // allowerUserId() looks the session up in the pool and gives -1 once it is gone.
    m_destroyedConnection =
        connect(m_userSessionPool, &UserSessionPool::userSessionIsAboutToBeDestroyed, this,
                &RemoteControlAccessKeeper::onPoolUserSessionIsAboutToBeDestroyed, Qt::DirectConnection);
}

void RemoteControlAccessKeeper::setRemoteControlEnabled(qint64 roomId, QVector<qint64> enabledUserIds)
{
    const auto entry = m_enabledUserIdsByRoomId.find(roomId);
    if (enabledUserIds.isEmpty()) {
        if (entry == m_enabledUserIdsByRoomId.end())
            return;
        // Copied before the erase, which ends the entry, because these users still have to be
        // told.
        const QVector<qint64> old = entry.value();
        m_enabledUserIdsByRoomId.erase(entry);
        followPoolWhileGranting();
        sendToUsers(roomId, {}, old);
        return;
    }
    // std::unique drops only neighbouring repeats and std::set_difference needs sorted ranges, so
    // the sort comes first: {5, 2, 5} becomes {2, 5}. It also makes the comparison with the stored
    // list independent of the caller's order.
    std::sort(enabledUserIds.begin(), enabledUserIds.end());
    enabledUserIds.erase(std::unique(enabledUserIds.begin(), enabledUserIds.end()), enabledUserIds.end());
    if (entry == m_enabledUserIdsByRoomId.end()) {
        m_enabledUserIdsByRoomId.insert(roomId, enabledUserIds);
        followPoolWhileGranting();
        sendToUsers(roomId, enabledUserIds, enabledUserIds);
        return;
    }
    if (entry.value() == enabledUserIds)
        return;
    QVector<qint64> removed;
    // Taken before the stored list is overwritten. With {2, 3, 5} stored and {2, 5, 7} new,
    // removed is {3}: users 2, 5 and 7 get the new list and user 3 an empty one.
    std::set_difference(entry.value().cbegin(), entry.value().cend(), enabledUserIds.cbegin(), enabledUserIds.cend(),
                        std::back_inserter(removed));
    entry.value() = enabledUserIds;
    sendToUsers(roomId, enabledUserIds, enabledUserIds);
    if (!removed.isEmpty())
        sendToUsers(roomId, {}, removed);
}

void RemoteControlAccessKeeper::onScreenSharingFinished(qint64 roomId)
{
    setRemoteControlEnabled(roomId, {});
}

bool RemoteControlAccessKeeper::isRemoteControlEnabled(qint64 userId, qint64 roomId) const
{
    const auto entry = m_enabledUserIdsByRoomId.constFind(roomId);
    return entry != m_enabledUserIdsByRoomId.cend() && entry.value().contains(userId);
}

void RemoteControlAccessKeeper::disableAll()
{
    // The map is emptied before anything is sent, so the copy is what still names the users to
    // tell.
    const QMap<qint64, QVector<qint64>> all = m_enabledUserIdsByRoomId;
    m_enabledUserIdsByRoomId.clear();
    followPoolWhileGranting();
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        sendToUsers(it.key(), {}, it.value());
}

void RemoteControlAccessKeeper::onUserSessionCreated(const QByteArray &userSessionId)
{
    // This runs queued, so the lists may have been withdrawn since the session was created; the
    // session itself may have ended too, which the null check below covers.
    if (m_enabledUserIdsByRoomId.isEmpty() || userSessionId == m_userSessionId)
        return;
    const UserSession *created = m_userSessionPool->userSessionById(userSessionId);
    if (created == nullptr)
        return;
    const qint64 userId = created->userId();
    // One event goes out per room that lists the user: with room 7 holding {2, 5} and room 9
    // holding {5}, a new session of user 5 leads to two events, each with that room's whole list.
    for (auto it = m_enabledUserIdsByRoomId.cbegin(); it != m_enabledUserIdsByRoomId.cend(); ++it) {
        if (it.value().contains(userId))
            send(it.key(), it.value(),
                 ConnectionSelector(m_userSessionPool, m_connectionPool, m_engine).byUserId(userId));
    }
}

void RemoteControlAccessKeeper::onPoolUserSessionCreated(UserSession *userSession)
{
    if (userSession->userSessionId() == m_userSessionId)
        return;
    // After the login that made the session, once its connection carries
    // the session's id.
    const QByteArray userSessionId = userSession->userSessionId();
    // The lambda holds a copy of the id, not the session pointer, which may no longer be valid
    // when the queued call runs.
    QMetaObject::invokeMethod(
        this, [this, userSessionId] { onUserSessionCreated(userSessionId); }, Qt::QueuedConnection);
}

void RemoteControlAccessKeeper::onPoolUserSessionIsAboutToBeDestroyed(UserSession *userSession)
{
    // The end of another session leaves the lists alone: they hold user ids, so a listed user
    // keeps control and is told again when he returns.
    if (userSession->userSessionId() == m_userSessionId)
        disableAll();
}

qint64 RemoteControlAccessKeeper::allowerUserId() const
{
    const UserSession *own = m_userSessionPool->userSessionById(m_userSessionId);
    return own != nullptr ? own->userId() : -1;
}

void RemoteControlAccessKeeper::send(qint64 roomId, const QVector<qint64> &enabledUserIds,
                                     const ConnectionList &recipients) const
{
    recipients.sendToClients(
        client_server_protocol::RemoteControlEnabledEvent(allowerUserId(), roomId, enabledUserIds));
}

void RemoteControlAccessKeeper::sendToUsers(qint64 roomId, const QVector<qint64> &enabledUserIds,
                                            const QVector<qint64> &userIds) const
{
    send(roomId, enabledUserIds, ConnectionSelector(m_userSessionPool, m_connectionPool, m_engine).byUserIds(userIds));
}
