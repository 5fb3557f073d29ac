#pragma once

#include <QObject>

class Engine;
class EngineEvent;
class UserSessionPool;

// Cuts the sessions' intercom summaries down to what their users may still
// do when room membership, a room's own permissions or the basic room
// permissions for intercom change. The intercom summary manager tells the
// clients of each changed summary.
class UsersIntercomPermissionsChangeWatcher : public QObject {
    Q_OBJECT

public:
    // The engine and the session pool outlive the watcher.
    UsersIntercomPermissionsChangeWatcher(Engine *engine, UserSessionPool *userSessionPool, QObject *parent = nullptr);

private:
    void onEngineEvent(const EngineEvent &event);

    Engine *m_engine;
    UserSessionPool *m_userSessionPool;
};
