/*
 * Turns SIGTERM and SIGINT into a normal quit of the Qt event loop. The signal handler only writes
 * a byte to a pipe; a socket notifier then wakes the event loop, where onReadable() may call Qt
 * freely. The pipe and the previous signal actions are process-wide, so one handler object can be
 * installed at a time.
 */
#include "vudov_core/quit_signal_handler.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int QuitSignals[] = {SIGTERM, SIGINT};

int g_pipe[2] = {-1, -1};
struct sigaction g_previousActions[2];

void onQuitSignal(int)
{
    // write() may change errno, which the interrupted code could be about to read.
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a pending quit.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

QuitSignalHandler::QuitSignalHandler(QObject *parent)
    : QObject(parent)
{
    if (g_pipe[0] >= 0) {
        qCritical() << "Quit signal handler already installed";
        return;
    }
    // Non-blocking at both ends: a full pipe must not stall the signal handler, and the draining
    // loop must end once the pipe is empty.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCritical() << "Cannot create the quit signal pipe:" << std::strerror(errno);
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    for (int i = 0; i < 2; ++i) {
        struct sigaction action {};
        action.sa_handler = &onQuitSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(QuitSignals[i], &action, &g_previousActions[i]);
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignalHandler::onReadable);
}

QuitSignalHandler::~QuitSignalHandler()
{
    if (m_notifier == nullptr)
        return;
    // Restored before the pipe is closed, so no later signal writes to a closed descriptor.
    for (int i = 0; i < 2; ++i)
        ::sigaction(QuitSignals[i], &g_previousActions[i], nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void QuitSignalHandler::onReadable()
{
    char bytes[16];
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {}
    qDebug() << "Quitting...";
    QCoreApplication::quit();
}
