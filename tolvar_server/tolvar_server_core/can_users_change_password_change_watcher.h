#pragma once

#include <QObject>

class Engine;
class EngineEvent;

// When changing passwords is withdrawn from everybody, no user can be held to
// change his: clears every user's forced-change flag. Granting it again sets
// no flag back.
class CanUsersChangePasswordChangeWatcher : public QObject {
    Q_OBJECT

public:
    // The engine outlives the watcher.
    explicit CanUsersChangePasswordChangeWatcher(Engine *engine, QObject *parent = nullptr);

private:
    void onEngineEvent(const EngineEvent &event);

    Engine *m_engine;
};
