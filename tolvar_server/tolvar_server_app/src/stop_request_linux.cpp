#include "tolvar_server_app/src/stop_request.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The self-pipe: the signal handler may only write a byte, the event loop
// reads it on the main thread.
int stopPipe[2] = {-1, -1};

extern "C" void onStopSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a pending request.
    [[maybe_unused]] const ssize_t written = ::write(stopPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

void installStopRequestHandler(QCoreApplication *application)
{
    if (stopPipe[0] >= 0)
        return;
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCritical() << "Cannot create the pipe for stop requests, errno" << errno;
        return;
    }
    auto *notifier = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, application);
    QObject::connect(notifier, &QSocketNotifier::activated, application, [] {
        char bytes[16];
        while (::read(stopPipe[0], bytes, sizeof bytes) > 0) {}
        qDebug() << "Quitting...";
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}
