/*
 * Starts a child program, decides when it is ready, gathers its output and ends it. start() fills
 * in the placeholders, launches the process and loops: read output, test readiness, test for an
 * early exit, test the timeout. Output moves from the QProcess buffer into m_output, which
 * outlives the process, so error messages and the destructor can still show it after stop() has
 * dropped the process. The setters only store values that start() or stop() reads later, so set
 * the program, environment and ready line before start().
 */
#include "test_support/test_peer.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <cstdio>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace test_support {

namespace {

constexpr int PollIntervalMs = 25;

// A peer dies with the test process however that ends (an abort, a crash, a
// kill by ctest's timeout), so no server is left running with no parent.
class PeerProcess : public QProcess {
public:
    PeerProcess()
        : m_parentPid(::getpid())
    {
    }

protected:
    // In the child between fork and exec: only async-signal-safe calls. The
    // signal comes when the thread that started the peer ends; peers are
    // started on the test's main thread. A parent gone before prctl took
    // effect would never send it: the child ends at once instead.
    void setupChildProcess() override
    {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != m_parentPid)
            ::_exit(127);
    }

private:
    // Taken in the constructor, which runs in the parent; after the fork getpid() would give the
    // child's own id.
    const pid_t m_parentPid;
};

} // namespace

TestPeer::TestPeer()
    : m_folder(std::make_unique<QTemporaryDir>())
    , m_port(freePort())
{
}

TestPeer::~TestPeer()
{
    // Stopping first brings the peer's last words into m_output before it is printed.
    // currentTestFailed() speaks of the test function now running, so a peer has to be destroyed
    // within that function for its output to appear.
    stop();
    if (!m_quiet && !m_output.isEmpty() && QTest::currentTestFailed()) {
        std::fprintf(stderr, "---- output of %s (port %u) ----\n%s\n---- end of output ----\n", qPrintable(m_program),
                     unsigned(m_port), m_output.constData());
        std::fflush(stderr);
    }
}

quint16 TestPeer::freePort()
{
    QTcpServer server;
    // Port 0 asks the system to choose one. The listener closes on return, which leaves the number
    // free for the peer to bind; a result of 0 becomes an error in start().
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

void TestPeer::setProgram(const QString &program, const QStringList &arguments)
{
    m_program = program;
    m_arguments = arguments;
}

void TestPeer::setEnvironment(const QProcessEnvironment &environment)
{
    m_environment = environment;
}

void TestPeer::setWorkingDirectory(const QString &path)
{
    m_workingDirectory = path;
}

void TestPeer::setReadyLine(const QRegularExpression &pattern)
{
    m_readyLine = pattern;
}

void TestPeer::setReadyTimeoutMs(int timeoutMs)
{
    m_readyTimeoutMs = timeoutMs;
}

void TestPeer::setStopTimeoutMs(int timeoutMs)
{
    m_stopTimeoutMs = timeoutMs;
}

void TestPeer::setQuiet(bool quiet)
{
    m_quiet = quiet;
}

quint16 TestPeer::port() const
{
    return m_port;
}

QString TestPeer::folder() const
{
    return m_folder->path();
}

QString TestPeer::expand(const QString &argument) const
{
    QString result = argument;
    result.replace(QLatin1String("{port}"), QString::number(m_port));
    result.replace(QLatin1String("{dir}"), folder());
    return result;
}

// This is a real connection, dropped at once, so a peer without a ready line may log a client that
// says nothing. A probe waits at most 4 * 25 = 100 ms.
bool TestPeer::portAccepts() const
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_port);
    const bool connected = socket.waitForConnected(PollIntervalMs * 4);
    socket.abort();
    return connected;
}

// readAll() empties the process buffer, so each byte is either in m_output or still unread, never
// in both. output() relies on that.
void TestPeer::collectOutput()
{
    if (m_process)
        m_output += m_process->readAll();
}

bool TestPeer::start()
{
    m_errorString.clear();
    if (m_port == 0) {
        m_errorString = QStringLiteral("no free port on 127.0.0.1");
        return false;
    }
    QStringList arguments;
    for (const QString &argument : qAsConst(m_arguments))
        arguments << expand(argument);

    m_process = std::make_unique<PeerProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setProcessEnvironment(m_environment);
    m_process->setWorkingDirectory(m_workingDirectory.isEmpty() ? folder() : m_workingDirectory);
    m_process->start(expand(m_program), arguments);
    if (!m_process->waitForStarted(m_readyTimeoutMs)) {
        m_errorString = QStringLiteral("%1 did not start: %2").arg(m_program, m_process->errorString());
        return false;
    }

    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // This is also the pause of the loop: it returns early when output arrives and after 25 ms
        // at the latest. It lets QProcess notice an exit too, since no event loop runs here.
        m_process->waitForReadyRead(PollIntervalMs);
        collectOutput();
        if (m_readyLine.pattern().isEmpty()) {
            if (portAccepts())
                return true;
        } else if (m_readyLine.match(QString::fromLocal8Bit(m_output)).hasMatch()) {
            return true;
        }
        // Readiness was tested first, so a program that printed its ready line and then ended
        // counts as started.
        if (m_process->state() == QProcess::NotRunning) {
            collectOutput();
            // The output goes in with the last arg(), so a "%1" inside it is not taken for a
            // placeholder.
            m_errorString = QStringLiteral("%1 ended (exit code %2) before it was ready; its output:\n%3")
                                .arg(m_program)
                                .arg(m_process->exitCode())
                                .arg(QString::fromLocal8Bit(m_output));
            return false;
        }
        if (timer.elapsed() > m_readyTimeoutMs) {
            // stop() comes before the message because it collects what the peer printed while
            // shutting down.
            stop();
            m_errorString = QStringLiteral("%1 was not ready within %2 ms; its output:\n%3")
                                .arg(m_program)
                                .arg(m_readyTimeoutMs)
                                .arg(QString::fromLocal8Bit(m_output));
            return false;
        }
    }
}

bool TestPeer::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

// Takes up to two stop timeouts, 6000 ms by default: one after SIGTERM, one after SIGKILL. A peer
// that dies of SIGTERM instead of exiting also gives -1, while one that had already exited gives
// its code. The process object is gone afterwards, so a second call returns -1.
int TestPeer::stop()
{
    if (!m_process)
        return -1;
    int exitCode = -1;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(m_stopTimeoutMs)) {
            m_process->kill();
            m_process->waitForFinished(m_stopTimeoutMs);
        } else if (m_process->exitStatus() == QProcess::NormalExit) {
            exitCode = m_process->exitCode();
        }
    } else if (m_process->exitStatus() == QProcess::NormalExit) {
        exitCode = m_process->exitCode();
    }
    // Must come before the reset, which would discard output not yet read.
    collectOutput();
    m_process.reset();
    return exitCode;
}

qint64 TestPeer::processId() const
{
    return isRunning() ? m_process->processId() : 0;
}

// Keeps the process object, so stop() can still return the same exit code later. A timeout leaves
// the program running.
int TestPeer::waitForExit(int timeoutMs)
{
    if (!m_process)
        return -1;
    if (m_process->state() != QProcess::NotRunning && !m_process->waitForFinished(timeoutMs))
        return -1;
    collectOutput();
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

QByteArray TestPeer::output() const
{
    QByteArray result = m_output;
    if (m_process)
        result += m_process->peek(m_process->bytesAvailable());
    return result;
}

QString TestPeer::errorString() const
{
    return m_errorString;
}

} // namespace test_support
