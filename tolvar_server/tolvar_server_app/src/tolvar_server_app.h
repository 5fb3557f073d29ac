#pragma once

#include "tolvar_server_app/src/storage_event_guard.h"

#include <QCoreApplication>

#include <functional>
#include <memory>

class Engine;
class QLockFile;
class TolvarServer;

// The server program's application object: its constructor runs the whole
// start-up, its destructor takes the running system apart.
class TolvarServerApp : public QCoreApplication {
public:
    static constexpr char OrganizationName[] = "Tolvar";
    static constexpr char ApplicationName[] = "Tolvar Server";
    static constexpr char DatabaseFileName[] = "tolvar_server_database_v9.db";

    // Returns early, with an exit already scheduled, when a step fails.
    TolvarServerApp(int &argc, char **argv);
    ~TolvarServerApp() override;

    // Delivers an event of the main thread inside the storage's event scope;
    // see StorageEventGuard.
    bool notify(QObject *receiver, QEvent *event) override;

    // Creates the folder (mode 0700, existing levels kept); false, with an
    // exit with 1 scheduled, when it cannot.
    static bool ensureStorageDir(const QString &dir);

    // The program's main after the application object exists: the event
    // loop under the execution monitor. The loop's code, or 1 when a
    // failure escaped it.
    static int runEventLoop(const std::function<int()> &loop);

private:
    QLockFile *m_lockFile = nullptr;
    Engine *m_engine = nullptr;
    TolvarServer *m_server = nullptr;
    std::unique_ptr<StorageEventGuard> m_eventGuard;
};

// Leaves the event loop with the code on its first turn.
void exitLater(int code);
