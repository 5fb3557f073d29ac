#pragma once

#include <QObject>

class EngineEvent;
class TolvarServer;

// Cuts the sessions' intercom summaries down to what their users may still
// do when room membership, a room's own permissions or the basic room
// permissions for intercom change. The intercom summary manager tells the
// clients of each changed summary.
class UsersIntercomPermissionsChangeWatcher : public QObject {
    Q_OBJECT

public:
    // The server's engine and session pool must exist.
    explicit UsersIntercomPermissionsChangeWatcher(TolvarServer *server);

private:
    void onEngineEvent(const EngineEvent &event);

    TolvarServer *m_server;
};
