#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace test_support {

// A real program started by a test as the other end of a connection: an LDAP,
// SMTP or HTTPS server, the control server, the server program itself. It
// listens on 127.0.0.1 at a port picked here, works in a temporary folder of
// its own and is stopped with SIGTERM, then SIGKILL. When the test that used
// it failed, its output is printed as the peer goes, so the failure shows
// what the peer said. A peer also ends (SIGKILL) when the test process ends
// without stopping it, by an abort or a crash; start peers on the thread that
// lives as long as they should (the test's main thread).
//
//   TestPeer peer;
//   peer.setProgram("openssl", {"s_server", "-accept", "127.0.0.1:{port}", ...});
//   QVERIFY2(peer.start(), qPrintable(peer.errorString()));
//
// In arguments, "{port}" stands for port() and "{dir}" for folder().
class TestPeer {
public:
    static constexpr int DefaultReadyTimeoutMs = 15000;
    static constexpr int DefaultStopTimeoutMs = 3000;

    TestPeer();
    ~TestPeer();
    TestPeer(const TestPeer &) = delete;
    TestPeer &operator=(const TestPeer &) = delete;

    // A port on 127.0.0.1 that nothing listens on right now.
    static quint16 freePort();

    void setProgram(const QString &program, const QStringList &arguments);
    void setEnvironment(const QProcessEnvironment &environment);
    void setWorkingDirectory(const QString &path);
    // Ready once a line of the peer's output matches, instead of once the port accepts.
    void setReadyLine(const QRegularExpression &pattern);
    void setReadyTimeoutMs(int timeoutMs);
    void setStopTimeoutMs(int timeoutMs);
    // Keep the peer's output out of the test log even when the test failed.
    void setQuiet(bool quiet);

    quint16 port() const;
    QString folder() const;
    QString host() const { return QStringLiteral("127.0.0.1"); }

    // Starts the program and waits until it is ready. False, with
    // errorString() holding the reason and the peer's output, when it ended
    // or was not ready within the ready timeout; it is stopped then.
    bool start();
    bool isRunning() const;
    // SIGTERM, then SIGKILL after the stop timeout. Returns the exit code, or
    // -1 when it had to be killed or never ran.
    int stop();

    // The running program's process id, 0 when none runs (to send other
    // signals, or read its /proc entries).
    qint64 processId() const;
    // Waits until the program ends by itself. Returns the exit code, or -1
    // when it is still running after the timeout or did not exit normally.
    int waitForExit(int timeoutMs);
    QByteArray output() const;
    QString errorString() const;

private:
    QString expand(const QString &argument) const;
    bool portAccepts() const;
    void collectOutput();

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QProcess> m_process;
    QString m_program;
    QStringList m_arguments;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    QString m_workingDirectory;
    QRegularExpression m_readyLine;
    int m_readyTimeoutMs = DefaultReadyTimeoutMs;
    int m_stopTimeoutMs = DefaultStopTimeoutMs;
    bool m_quiet = false;
    quint16 m_port = 0;
    QByteArray m_output;
    QString m_errorString;
};

} // namespace test_support
