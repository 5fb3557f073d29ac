#pragma once

#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include "engine/engine_event.h"

class DirectoryServerSession;
class Engine;
class QTimer;

// Takes the server's users from the directory: every interval it searches
// the directory with the administrator's credentials, creates or updates a
// local user for every entry and suspends the directory users that have
// left it. A change of the directory options aborts a running pass and
// starts a new one at once. Lives on the main thread; a pass never blocks.
class DirectoryServerSynchronizer : public QObject {
    Q_OBJECT

public:
    // The shortest interval between two passes, whatever the options say.
    static constexpr int DefaultMinUserSyncIntervalMs = 30000;

    // The first pass follows in 0 ms, once the caller's start-up is done.
    DirectoryServerSynchronizer(Engine *engine, QObject *parent = nullptr,
                                int minUserSyncIntervalMs = DefaultMinUserSyncIntervalMs);

    // For tests: the pass timer, and whether a pass holds a session now.
    int timerIntervalMs() const;
    bool isTimerActive() const;
    bool isPassRunning() const { return !m_directoryServerSession.isNull(); }

public slots:
    // Aborts the running pass and starts a new one when the options allow.
    void synchronize();

private slots:
    void onEngineEvent(const EngineEvent &event);
    void onDirectoryServerSessionStateChanged();
    void onDirectoryServerUsersSearchResultsStateChanged();

private:
    void abortDirectoryServerSession();

    Engine *m_engine;
    int m_minUserSyncIntervalMs;
    QPointer<DirectoryServerSession> m_directoryServerSession;
    QTimer *m_timer;
};
