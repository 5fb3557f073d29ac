#pragma once

#include <QObject>

class Connection;
class ConnectionPool;
class ConnectionSelector;
class Engine;
class UserSession;
class UserSessionPool;

// Tells every connection of a user when one of the user's sessions is
// created, changes its connection or ends, so that each device can list the
// others. Each announcement waits one event-loop turn, so that it sees the
// state after the operation that signalled, and works from values captured
// when the signal came.
class UserSessionInfoWatcher : public QObject {
    Q_OBJECT

public:
    // The pools and the engine outlive the watcher.
    UserSessionInfoWatcher(UserSessionPool *userSessionPool, ConnectionPool *connectionPool, Engine *engine,
                           QObject *parent = nullptr);

private:
    void onUserSessionCreated(UserSession *userSession);
    void onUserSessionIdSet(Connection *connection);
    void onLastConnectionIsAboutToBeDestroyed(UserSession *userSession);
    void onUserSessionIsAboutToBeDestroyed(UserSession *userSession);
    ConnectionSelector selector() const;

    UserSessionPool *m_userSessionPool;
    ConnectionPool *m_connectionPool;
    Engine *m_engine;
};
