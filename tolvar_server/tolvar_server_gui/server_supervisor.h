#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

class QTimer;

// Owns the server's child process and its policy: starts it with the
// arguments built from the saved launch options, starts it again
// RestartDelayMs after it ended unasked, and stops it with SIGTERM, then
// SIGKILL once FinishWaitMs passed. Never waits on the GUI thread except in
// stopAndWait(), which serves quitting only.
class ServerSupervisor : public QObject {
    Q_OBJECT

public:
    static constexpr int RestartDelayMs = 2000;
    static constexpr int FinishWaitMs = 2000;

    // Where the program is and how long the supervisor waits; tests point
    // the program at a stand-in and shorten the intervals.
    struct Options {
        // Empty: the server program beside the control panel.
        QString programPath;
        // Empty: the program's folder.
        QString workingDirectory;
        int restartDelayMs = RestartDelayMs;
        // From SIGTERM to SIGKILL.
        int finishWaitMs = FinishWaitMs;
    };

    explicit ServerSupervisor(const Options &options, QObject *parent = nullptr);
    // Stops the server and waits for its end.
    ~ServerSupervisor() override;

    // Asked before every start, the restarts included; false ends that start
    // with the supervisor's state unchanged (the form validates its fields
    // here). None set: every start goes ahead.
    void setStartCheck(const std::function<bool()> &check);

    // Starts the server unless its process is still there ("Server is
    // already started.").
    void start();
    // Cancels a pending restart and sends SIGTERM; SIGKILL follows after
    // FinishWaitMs. Returns at once.
    void stop();
    // The same, then waits up to FinishWaitMs for the end and kills the
    // server when it did not come. Blocks: for quitting only.
    void stopAndWait();

    // From the saved options, never from a form; one entry per argument,
    // no shell involved.
    static QStringList buildArguments();

    // Started and not yet stopped and ended: the form shows "Stop".
    bool isRunning() const { return m_running; }
    // The user wants the server to run; restarts happen only while set.
    bool keepsRunning() const { return m_keepRunning; }
    QProcess *process() const { return m_process; }
    QTimer *restartTimer() const { return m_restartTimer; }

signals:
    void runningChanged(bool running);

private:
    void restart();
    void onProcessStateChanged(QProcess::ProcessState state);
    void onProcessErrorOccurred(QProcess::ProcessError error);
    void killIfStillThere();
    void setRunning(bool running);

    Options m_options;
    QPointer<QProcess> m_process;
    QTimer *m_restartTimer;
    QTimer *m_killTimer;
    std::function<bool()> m_startCheck;
    bool m_keepRunning = false;
    bool m_running = false;
};
