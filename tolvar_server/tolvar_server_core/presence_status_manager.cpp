/*
 * Works out a user's presence from his sessions, the status set for him and his intercom state,
 * and sends changes to clients. Pool signals and newly set statuses lead to
 * scheduleRefreshByUserId(), which defers the work to refreshFinalPresenceStatus(); that
 * recalculates, compares with m_finalStatuses and sends an event when the two differ.
 * finalPresenceStatus() reads the same map and fills a gap in it without sending. The
 * administrators among the recipients come from a set loaded at the first announcement and updated
 * from engine events afterwards.
 */
#include "tolvar_server_core/presence_status_manager.h"

#include "client_server_protocol/presence_status_changed_event.h"
#include "client_server_protocol/user_session_id_hash.h"
#include "engine/engine.h"
#include "engine/engine_events.h"
#include "engine/user_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "persistent_data_entities/user_list.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/connection_selector.h"
#include "tolvar_server_core/intercom_summary_manager.h"

#include <QTimer>
#include <QtDebug>

PresenceStatusManager::PresenceStatusManager(UserSessionPool *userSessionPool, ConnectionPool *connectionPool,
                                             Engine *engine, QObject *parent)
    : QObject(parent)
    , m_userSessionPool(userSessionPool)
    , m_connectionPool(connectionPool)
    , m_engine(engine)
{
    UserSessionPool *pool = m_userSessionPool;
    for (auto signal :
         {&UserSessionPool::userSessionCreated, &UserSessionPool::userSessionIsAboutToBeDestroyed,
          &UserSessionPool::lastConnectionForUserSessionIsAboutToBeDestroyed,
          &UserSessionPool::userSessionIdleStateChanged, &UserSessionPool::userSessionUserIntercomSummaryChanged})
        connect(pool, signal, this, &PresenceStatusManager::scheduleRefresh, Qt::DirectConnection);
    // A session that gains a connection may stop counting as unconnected, so this too can end
    // Away.
    connect(m_connectionPool, &ConnectionPool::userSessionIdSet, this, &PresenceStatusManager::onUserSessionIdSet,
            Qt::DirectConnection);
    if (m_engine != nullptr)
        connect(m_engine, &Engine::engineEvent, this, &PresenceStatusManager::onEngineEvent);
}

void PresenceStatusManager::setPresenceStatus(qint64 userId, PresenceStatus presenceStatus)
{
    // The choice outlasts the user's sessions, as nothing here removes it; setting Available hands
    // the result back to the idle and intercom checks.
    m_setStatuses.insert(userId, presenceStatus);
    scheduleRefreshByUserId(userId);
}

PresenceStatus PresenceStatusManager::finalPresenceStatus(qint64 userId)
{
    auto found = m_finalStatuses.find(userId);
    if (found == m_finalStatuses.end())
        found = m_finalStatuses.insert(userId, calculateFinalPresenceStatus(userId));
    return found.value();
}

PresenceStatus PresenceStatusManager::calculateFinalPresenceStatus(qint64 userId) const
{
    const UserSessionList sessions = m_userSessionPool->userSessionsByUserId(userId);
    // Checked first, so a user without sessions is Offline whatever status was set.
    if (sessions.isEmpty())
        return PresenceStatus::Offline;
    const PresenceStatus setStatus = m_setStatuses.value(userId, PresenceStatus::Available);
    // A set status other than Available wins over the derived ones: a user who set Away stays Away
    // while he talks in an intercom.
    if (setStatus != PresenceStatus::Available)
        return setStatus;
    // Comes before the intercom check, so a user in a room's intercom whose sessions are all idle
    // is Away, not BusyMeeting.
    if (isEveryUserSessionIsIdleOrNoConnections(sessions))
        return PresenceStatus::Away;
    const UserIntercomSummary summary = IntercomSummaryManager::mergedUserIntercomSummary(m_userSessionPool, userId);
    if (!summary.peersToReceiveAudioFrom().roomIds().isEmpty() || !summary.peersToStreamAudioTo().roomIds().isEmpty())
        return PresenceStatus::BusyMeeting;
    return PresenceStatus::Available;
}

bool PresenceStatusManager::isEveryUserSessionIsIdleOrNoConnections(const UserSessionList &userSessions) const
{
    // The loop below would give true for an empty list and so turn Offline into Away;
    // calculateFinalPresenceStatus() rules that case out before it calls.
    if (userSessions.isEmpty()) {
        qCritical() << "Must never enter here";
        return false;
    }
    for (const UserSession *session : userSessions) {
        // One session that is both active and connected is enough for false. With one session idle
        // but connected and another active but unconnected, the result is true.
        if (!session->isIdleState()
            && !m_connectionPool->connectionsByUserSessionId(session->userSessionId()).isEmpty())
            return false;
    }
    return true;
}

void PresenceStatusManager::onUserSessionIdSet(Connection *connection)
{
    const UserSession *session = m_userSessionPool->userSessionById(connection->userSessionId());
    if (session == nullptr) {
        // The id is a secret; its hash is the session's public name.
        qCritical() << "UserSession not found by userSessionId"
                    << client_server_protocol::userSessionIdHash(connection->userSessionId()).toHex();
        return;
    }
    scheduleRefreshByUserId(session->userId());
}

void PresenceStatusManager::scheduleRefresh(UserSession *userSession)
{
    scheduleRefreshByUserId(userSession->userId());
}

// The id is captured by value because the session may be gone when the timer fires. Several
// triggers in one turn each queue a refresh; the first announces the change and the later ones
// find it already stored.
void PresenceStatusManager::scheduleRefreshByUserId(qlonglong userId)
{
    // The change that triggered it completes first: an ending session or
    // connection has left its pool by then.
    QTimer::singleShot(0, this, [this, userId] { refreshFinalPresenceStatus(userId); });
}

void PresenceStatusManager::refreshFinalPresenceStatus(qlonglong userId)
{
    const PresenceStatus status = calculateFinalPresenceStatus(userId);
    // No entry counts as Offline, so a first refresh that yields Offline sends nothing, while one
    // that yields Available is announced.
    if (status == m_finalStatuses.value(userId, PresenceStatus::Offline))
        return;
    m_finalStatuses.insert(userId, status);
    client_server_protocol_impl::PresenceStatusMap statuses;
    statuses.insert(userId, status);
    // The users ConnectionSelector::byUsersWithMutualRoomsAndAdmins names,
    // without its read of every user.
    FlatSet<qint64> recipients = m_engine->userToRoomRelationEngine()->userIdsByMutualRooms(userId);
    for (const qint64 administratorId : administratorIds())
        recipients.insert(administratorId);
    ConnectionSelector(m_userSessionPool, m_connectionPool, m_engine)
        .byUserIds(recipients.vector())
        .sendToClients(client_server_protocol::PresenceStatusChangedEvent(statuses));
}

void PresenceStatusManager::onEngineEvent(const EngineEvent &event)
{
    // Until the set is loaded there is nothing to keep current: the later full read picks up these
    // changes.
    if (!m_hasAdministratorIds)
        return;
    switch (event.type().value()) {
    case EngineEventType::UserCreatedEngineEvent: {
        const qint64 userId = static_cast<const UserCreatedEngineEvent &>(event).userId();
        if (m_engine->userEngine()->findUserByUserId(userId).isAdmin())
            m_administratorIds.insert(userId);
        break;
    }
    case EngineEventType::UserUpdatedEngineEvent: {
        const User &user = static_cast<const UserUpdatedEngineEvent &>(event).user();
        if (user.isAdmin())
            m_administratorIds.insert(user.userId());
        else
            m_administratorIds.remove(user.userId());
        break;
    }
    case EngineEventType::UserDeletedEngineEvent:
        m_administratorIds.remove(static_cast<const UserDeletedEngineEvent &>(event).userId());
        break;
    default:
        break;
    }
}

const FlatSet<qint64> &PresenceStatusManager::administratorIds()
{
    // A flag rather than an emptiness test, since a server without administrators would otherwise
    // read all users at each announcement.
    if (!m_hasAdministratorIds) {
        m_administratorIds = FlatSet<qint64>(m_engine->userEngine()->selectAllUsers().filterByIsAdmin(true).userIds());
        m_hasAdministratorIds = true;
    }
    return m_administratorIds;
}
