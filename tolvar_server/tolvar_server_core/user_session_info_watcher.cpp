/*
 * Turns signals of the two pools into created, updated and deleted events for the connections of
 * the user concerned. Creation, a connection taking a session id and the loss of the last
 * connection go through announceLater, which carries the session id over to the next turn and
 * looks the session up again there. The end of a session cannot be looked up later, so its handler
 * copies the user id and the hash at once and sends them a turn later.
 */
#include "tolvar_server_core/user_session_info_watcher.h"

#include "client_server_protocol/user_session_created_event.h"
#include "client_server_protocol/user_session_deleted_event.h"
#include "client_server_protocol/user_session_info_updated_event.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/connection_selector.h"
#include "tolvar_server_core/user_session_pool.h"

#include <QByteArray>
#include <QTimer>

namespace {

// Later, the session's current info to the connections of its user; nothing
// when the session is gone by then.
template <class Event>
void announceLater(UserSessionInfoWatcher *watcher, const UserSessionPool *sessions, const ConnectionSelector &selector,
                   const QByteArray &userSessionId)
{
    // The captures are copies, so the id outlives the session it came from. With the watcher as
    // context object, Qt drops the call if the watcher is destroyed first.
    QTimer::singleShot(0, watcher, [sessions, selector, userSessionId] {
        const UserSession *session = sessions->userSessionById(userSessionId);
        if (session == nullptr)
            return;
        // The info is built now and not when the signal came. A session kept for its push token
        // still counts its closing connection during the signal; a turn later that connection is
        // gone and the address is reported as 0.
        selector.byUserId(session->userId()).sendToClients(Event(session->userSessionInfo()));
    });
}

} // namespace

UserSessionInfoWatcher::UserSessionInfoWatcher(UserSessionPool *userSessionPool, ConnectionPool *connectionPool,
                                               Engine *engine, QObject *parent)
    : QObject(parent)
    , m_userSessionPool(userSessionPool)
    , m_connectionPool(connectionPool)
    , m_engine(engine)
{
    UserSessionPool *sessions = m_userSessionPool;
    connect(sessions, &UserSessionPool::userSessionCreated, this, &UserSessionInfoWatcher::onUserSessionCreated);
    connect(m_connectionPool, &ConnectionPool::userSessionIdSet, this, &UserSessionInfoWatcher::onUserSessionIdSet);
    connect(sessions, &UserSessionPool::lastConnectionForUserSessionIsAboutToBeDestroyed, this,
            &UserSessionInfoWatcher::onLastConnectionIsAboutToBeDestroyed);
    connect(sessions, &UserSessionPool::userSessionIsAboutToBeDestroyed, this,
            &UserSessionInfoWatcher::onUserSessionIsAboutToBeDestroyed);
}

void UserSessionInfoWatcher::onUserSessionCreated(UserSession *userSession)
{
    announceLater<client_server_protocol::UserSessionCreatedEvent>(this, m_userSessionPool, selector(),
                                                                   userSession->userSessionId());
}

void UserSessionInfoWatcher::onUserSessionIdSet(Connection *connection)
{
    announceLater<client_server_protocol::UserSessionInfoUpdatedEvent>(this, m_userSessionPool, selector(),
                                                                       connection->userSessionId());
}

// This also fires for a session without a token, which is marked for deletion in the same pass. If
// it is gone when the delayed call runs, the lookup gives null and no update is sent.
void UserSessionInfoWatcher::onLastConnectionIsAboutToBeDestroyed(UserSession *userSession)
{
    announceLater<client_server_protocol::UserSessionInfoUpdatedEvent>(this, m_userSessionPool, selector(),
                                                                       userSession->userSessionId());
}

void UserSessionInfoWatcher::onUserSessionIsAboutToBeDestroyed(UserSession *userSession)
{
    // The session is gone by the next turn: keep what the event needs now.
    const qint64 userId = userSession->userId();
    // A copy and not a reference, because the member it comes from dies with the session.
    const QByteArray userSessionIdHash = userSession->userSessionIdHash();
    const ConnectionSelector selector = this->selector();
    QTimer::singleShot(0, this, [selector, userId, userSessionIdHash] {
        selector.byUserId(userId).sendToClients(client_server_protocol::UserSessionDeletedEvent(userSessionIdHash));
    });
}

// Returned by value, so that each delayed call can carry its own selector.
ConnectionSelector UserSessionInfoWatcher::selector() const
{
    return ConnectionSelector(m_userSessionPool, m_connectionPool, m_engine);
}
