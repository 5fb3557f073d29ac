#pragma once

#include <QObject>

class EngineEvent;
class TolvarServer;

// When changing passwords is withdrawn from everybody, no user can be held to
// change his: clears every user's forced-change flag. Granting it again sets
// no flag back.
class CanUsersChangePasswordChangeWatcher : public QObject {
    Q_OBJECT

public:
    // The server's engine must exist.
    explicit CanUsersChangePasswordChangeWatcher(TolvarServer *server);

private:
    void onEngineEvent(const EngineEvent &event);

    TolvarServer *m_server;
};
