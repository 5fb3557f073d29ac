#include "client_server_protocol/login_request.h"
#include "client_server_protocol/login_response.h"
#include "client_server_protocol/network_message_type.h"
#include "engine/impl/engine_impl.h"
#include "engine/server_property_engine.h"
#include "loopback_protocol_client/loopback_protocol_client.h"
#include "panel_home.h"
#include "persistent_data_entities/server_ssl_options.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "test_support/gui/screenshots.h"
#include "test_support/test_ca.h"
#include "test_support/test_peer.h"
#include "test_support/test_registry.h"
#include "tolvar_server_gui/path_util.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSize>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using client_server_protocol::LoginRequest;
using client_server_protocol::LoginResponse;
using test_support::TestCa;

namespace {

const QString Sentinel = QStringLiteral("Sentinel-e2e-p4ss-5c1d");
const char DatabaseFileName[] = "tolvar_server_database_v9.db";
// The server's start and a login each derive the administrator's password
// hash, the start loads the CA bundle too, and the panel waits its restart
// delay; the sanitizer build is several times slower.
constexpr int StartTimeoutMs = 60000;
const QString NoReply = QStringLiteral("no reply");

// The fields of the process's status line after its name ("pid (name) state
// ppid ..."; the name may hold spaces); empty when it is gone.
QList<QByteArray> statusFields(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ');
}

// Neither gone nor a zombie.
bool isRunning(pid_t pid)
{
    const QList<QByteArray> fields = statusFields(pid);
    return fields.size() >= 2 && fields[0] != "Z";
}

// The ids of the running server programs whose parent is the process.
QList<pid_t> serverChildrenOf(qint64 parent)
{
    const QString program = QFileInfo(QStringLiteral(SERVER_APP_PATH)).canonicalFilePath();
    QList<pid_t> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isNumber = false;
        const pid_t pid = pid_t(entry.toInt(&isNumber));
        if (!isNumber || !isRunning(pid) || statusFields(pid).value(1).toLongLong() != parent)
            continue;
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == program)
            children << pid;
    }
    return children;
}

// One login over TLS, trusting the test CA alone, tried until the port
// accepts: the name of the reply's status, or NoReply.
QString loginStatus(quint16 port, const QString &userName, const QString &password)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < StartTimeoutMs) {
        LoopbackProtocolClient client;
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port, {TestCa::instance().caCertificate()});
        // A refused connection falls back to the unconnected state at once.
        LoopbackProtocolClient::waitUntil(
            [&client] { return client.isConnected() || client.socket()->state() == QAbstractSocket::UnconnectedState; },
            LoopbackProtocolClient::DefaultTimeoutMs);
        if (!client.isConnected()) {
            QTest::qWait(100);
            continue;
        }
        client.send(LoginRequest(1, userName, password, ClientOsType::LinuxDesktop, QString(), true));
        QSharedPointer<LoginResponse> response;
        LoopbackProtocolClient::waitUntil(
            [&client, &response] {
                for (const auto &message : client.messages()) {
                    if (message->type() == client_server_protocol::NetworkMessageType::LoginResponse)
                        response = qSharedPointerCast<LoginResponse>(message);
                }
                return !response.isNull();
            },
            StartTimeoutMs);
        client.disconnectFromHost();
        return response ? response->status().name() : NoReply;
    }
    return NoReply;
}

} // namespace

// The control panel program started as at system start-up, beside the real
// server program: the panel starts the server with the stored options, a
// client logs in with the administrator those options create, a killed
// server comes back, and SIGTERM to the panel ends both.
class ServerEndToEndTest : public QObject {
    Q_OBJECT

private:
    PanelHome m_home;
    QProcess m_panel;
    qint64 m_panelPid = 0;
    quint16 m_port = 0;
    pid_t m_server = 0;
    QList<pid_t> m_servers;

    QString storageDir() const { return m_home.dir.filePath(QStringLiteral("storage")); }

    // The server the panel runs now, other than the one given.
    pid_t waitForServer(pid_t other = 0)
    {
        pid_t found = 0;
        LoopbackProtocolClient::waitUntil(
            [&] {
                const QList<pid_t> children = serverChildrenOf(m_panelPid);
                found = children.size() == 1 && children.first() != other ? children.first() : 0;
                return found != 0;
            },
            StartTimeoutMs);
        return found;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestCa::instance().isValid(), qPrintable(TestCa::instance().errorString()));
        // The panel program starts the server program beside it.
        QCOMPARE(PathUtil::tolvarServerAppPathName(QFileInfo(QStringLiteral(PANEL_PROGRAM_PATH)).absolutePath()),
                 QStringLiteral(SERVER_APP_PATH));

        // A database whose SSL options name the test CA's server certificate.
        QVERIFY(QDir().mkpath(storageDir()));
        {
            auto *storage = new StorageImpl;
            QVERIFY(storage->init(storageDir() + QLatin1Char('/') + QLatin1String(DatabaseFileName)));
            engine_impl::EngineImpl engine(storage);
            const TestCa &ca = TestCa::instance();
            engine.serverPropertyEngine()->setServerSslOptions(
                ServerSslOptions(true, QString::fromUtf8(ca.serverCertificate().toPem()),
                                 QString::fromUtf8(ca.serverKey().toPem()), QString()));
            QCoreApplication::processEvents();
        }
        m_port = test_support::TestPeer::freePort();
        m_home.setGeneral(true, false);
        m_home.setServerLaunch(QStringLiteral("127.0.0.1"), m_port, storageDir(),
                               QStringLiteral("--create-admin --username boss --password ") + Sentinel);

        QProcessEnvironment environment = m_home.environment(QString());
        environment.remove(QStringLiteral("TOLVAR_PANEL_PROBE"));
        // The platform of this run: an X session's xcb, or offscreen.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QGuiApplication::platformName());
        m_panel.setProcessEnvironment(environment);
        m_panel.setProcessChannelMode(QProcess::MergedChannels);
        m_panel.start(QStringLiteral(PANEL_PROGRAM_PATH), {QStringLiteral("--autostart")});
        QVERIFY(m_panel.waitForStarted());
        m_panelPid = m_panel.processId();
        m_server = waitForServer();
        m_servers << m_server;
        QVERIFY(m_server != 0);
    }

    void cleanupTestCase()
    {
        // Nothing outlives a failed run.
        m_servers += serverChildrenOf(m_panelPid);
        if (m_panel.state() != QProcess::NotRunning) {
            m_panel.kill();
            m_panel.waitForFinished();
        }
        for (pid_t pid : qAsConst(m_servers)) {
            if (isRunning(pid))
                ::kill(pid, SIGKILL);
        }
    }

    void logIn_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("status");
        QTest::newRow("the administrator's") << Sentinel << QStringLiteral("Success");
        QTest::newRow("another") << QStringLiteral("not-the-password") << QStringLiteral("InvalidPasswordError");
    }
    void logIn()
    {
        QFETCH(QString, password);
        QFETCH(QString, status);
        QCOMPARE(loginStatus(m_port, QStringLiteral("boss"), password), status);
    }

    // The window with the server's output and the masked start line, made
    // as large as the screen so that the whole start is in view.
    void screenshot()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("another process's window is seen in an X session only");
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        QVERIFY2(!xdotool.isEmpty(), "xdotool is not installed (scripts/debian-packages.txt)");
        const QSize screen = QGuiApplication::primaryScreen()->size();
        QCOMPARE(QProcess::execute(xdotool, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--pid"), QString::number(m_panelPid),
                                             QStringLiteral("--name"), QStringLiteral("^Tolvar Server GUI$"),
                                             QStringLiteral("windowmove"), QStringLiteral("%@"), QStringLiteral("0"),
                                             QStringLiteral("0"), QStringLiteral("windowsize"), QStringLiteral("%@"),
                                             QString::number(screen.width()), QString::number(screen.height())}),
                 0);
        QTest::qWait(1000);
        QVERIFY(test_support::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0),
                                             QStringLiteral("server_end_to_end_x11")));
    }

    void killedServerComesBack()
    {
        QVERIFY(::kill(m_server, SIGKILL) == 0);
        const pid_t killed = m_server;
        m_server = waitForServer(killed);
        QVERIFY(m_server != 0);
        m_servers << m_server;
        QVERIFY(!isRunning(killed));
        QCOMPARE(loginStatus(m_port, QStringLiteral("boss"), Sentinel), QStringLiteral("Success"));
    }

    void terminationEndsBoth()
    {
        QElapsedTimer timer;
        timer.start();
        QVERIFY(::kill(pid_t(m_panel.processId()), SIGTERM) == 0);
        QVERIFY(LoopbackProtocolClient::waitUntil([this] { return !isRunning(m_server); }, StartTimeoutMs));
        const qint64 stopMs = timer.elapsed();
        qInfo() << "The server ended" << stopMs << "ms after SIGTERM to the panel";
        // Ended by its own shutdown, not by the kill after the wait.
        QVERIFY2(stopMs < 2000, qPrintable(QString::number(stopMs)));
        QVERIFY(!QFileInfo::exists(storageDir() + QLatin1Char('/') + QLatin1String(DatabaseFileName) + ".lock"));
        QVERIFY(m_panel.waitForFinished(StartTimeoutMs));
        QCOMPARE(m_panel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_panel.exitCode(), 0);
        for (pid_t server : qAsConst(m_servers))
            QVERIFY(!isRunning(server));
        QVERIFY(!isRunning(pid_t(m_panelPid)));

        const QByteArray output = m_panel.readAll();
        QVERIFY2(output.contains("--create-admin --username boss --password *** "), output.constData());
        QVERIFY(!output.contains(Sentinel.toUtf8()));
        const QDir autostart(m_home.dir.filePath(QStringLiteral("config/autostart")));
        const QStringList entries = autostart.entryList({QStringLiteral("*.desktop")}, QDir::Files);
        QCOMPARE(entries.size(), 1);
        QStringList files {autostart.filePath(entries.first())};
        QDirIterator logs(m_home.dir.filePath(QStringLiteral("data")), QDir::Files, QDirIterator::Subdirectories);
        while (logs.hasNext())
            files << logs.next();
        for (const QString &path : files) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(Sentinel.toUtf8()), qPrintable(path));
        }
        const QDir data(m_home.dir.filePath(QStringLiteral("data")));
        QCOMPARE(data.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList {QStringLiteral("Tolvar")});
        QCOMPARE(QDir(data.filePath(QStringLiteral("Tolvar"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({QStringLiteral("Tolvar Server"), QStringLiteral("Tolvar Server GUI")}));
    }
};

TOLVAR_TEST_CLASS(ServerEndToEndTest)
#include "tst_server_end_to_end.moc"
