#include "tolvar_server_core/user_session_info_watcher.h"

#include "client_server_protocol/user_session_created_event.h"
#include "client_server_protocol/user_session_deleted_event.h"
#include "client_server_protocol/user_session_info_updated_event.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/connection_selector.h"
#include "tolvar_server_core/tolvar_server.h"
#include "tolvar_server_core/user_session_pool.h"

#include <QByteArray>
#include <QTimer>

namespace {

// Later, the session's current info to the connections of its user; nothing
// when the session is gone by then.
template <class Event>
void announceLater(UserSessionInfoWatcher *watcher, TolvarServer *server, const QByteArray &userSessionId)
{
    QTimer::singleShot(0, watcher, [server, userSessionId] {
        const UserSession *session = server->userSessionPool()->userSessionById(userSessionId);
        if (session == nullptr)
            return;
        server->connectionSelector().byUserId(session->userId()).sendToClients(Event(session->userSessionInfo()));
    });
}

} // namespace

UserSessionInfoWatcher::UserSessionInfoWatcher(TolvarServer *server)
    : QObject(server)
    , m_server(server)
{
    UserSessionPool *sessions = server->userSessionPool();
    connect(sessions, &UserSessionPool::userSessionCreated, this, &UserSessionInfoWatcher::onUserSessionCreated);
    connect(server->connectionPool(), &ConnectionPool::userSessionIdSet, this,
            &UserSessionInfoWatcher::onUserSessionIdSet);
    connect(sessions, &UserSessionPool::lastConnectionForUserSessionIsAboutToBeDestroyed, this,
            &UserSessionInfoWatcher::onLastConnectionIsAboutToBeDestroyed);
    connect(sessions, &UserSessionPool::userSessionIsAboutToBeDestroyed, this,
            &UserSessionInfoWatcher::onUserSessionIsAboutToBeDestroyed);
}

void UserSessionInfoWatcher::onUserSessionCreated(UserSession *userSession)
{
    announceLater<client_server_protocol::UserSessionCreatedEvent>(this, m_server, userSession->userSessionId());
}

void UserSessionInfoWatcher::onUserSessionIdSet(Connection *connection)
{
    announceLater<client_server_protocol::UserSessionInfoUpdatedEvent>(this, m_server, connection->userSessionId());
}

void UserSessionInfoWatcher::onLastConnectionIsAboutToBeDestroyed(UserSession *userSession)
{
    announceLater<client_server_protocol::UserSessionInfoUpdatedEvent>(this, m_server, userSession->userSessionId());
}

void UserSessionInfoWatcher::onUserSessionIsAboutToBeDestroyed(UserSession *userSession)
{
    // The session is gone by the next turn: keep what the event needs now.
    const qint64 userId = userSession->userId();
    const QByteArray userSessionIdHash = userSession->userSessionIdHash();
    TolvarServer *server = m_server;
    QTimer::singleShot(0, this, [server, userId, userSessionIdHash] {
        server->connectionSelector().byUserId(userId).sendToClients(
            client_server_protocol::UserSessionDeletedEvent(userSessionIdHash));
    });
}
