#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a quit of the application's event loop: the
// signal handler only writes a byte to a pipe, and a notifier on the thread
// of this object reads it, logs "Quitting..." at debug level and calls
// QCoreApplication::quit (exit code 0). One per process; the signals get
// their previous handling back when it goes.
class QuitSignalHandler : public QObject {
public:
    explicit QuitSignalHandler(QObject *parent = nullptr);
    ~QuitSignalHandler() override;

    // False when the pipe or the handlers could not be set up (logged).
    bool isInstalled() const { return m_notifier != nullptr; }

private:
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
};
