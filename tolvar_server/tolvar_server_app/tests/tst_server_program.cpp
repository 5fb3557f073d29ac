/*
 * Starts the built server as a real process over throwaway storage folders and checks what can be
 * seen from outside: exit codes, log text, file modes, HTTPS pages and protocol replies. A test
 * prepares a storage folder, starts the program and waits for its ready line, talks to it over
 * TLS, stops it, and then opens the database to compare what was stored with what the clients were
 * told. That order matters, because a storage folder admits one process at a time: the test has to
 * let go of the database before a start and may open it again only after the exit. Time limits are
 * generous upper bounds, not expected durations.
 */
#include "client_server_protocol/create_text_message_request.h"
#include "client_server_protocol/create_text_message_response.h"
#include "client_server_protocol/handshake_request.h"
#include "client_server_protocol/handshake_response.h"
#include "client_server_protocol/login_request.h"
#include "client_server_protocol/login_response.h"
#include "client_server_protocol/network_message_type.h"
#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/ping_response.h"
#include "client_server_protocol/simulate_server_crash_request.h"
#include "client_server_protocol/text_message_created_event.h"
#include "engine/engine.h"
#include "engine/impl/engine_impl.h"
#include "engine/room_engine.h"
#include "engine/server_property_engine.h"
#include "engine/text_message_engine.h"
#include "engine/user_engine.h"
#include "loopback_protocol_client/loopback_protocol_client.h"
#include "persistent_data_entities/client_os_type.h"
#include "persistent_data_entities/password_hash.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/server_ssl_options.h"
#include "persistent_data_entities/text_markup_type.h"
#include "persistent_data_entities/text_message_type.h"
#include "persistent_data_entities/user.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "test_support/test_ca.h"
#include "test_support/test_peer.h"
#include "test_support/test_registry.h"
#include "tolvar_server_app/src/tolvar_server_app.h"
#include "vudov_network/ca_certificate_loader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QSharedPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

using namespace client_server_protocol;
using test_support::TestPeer;

namespace {

// Has to match the name the program gives its database. The tests also derive the lock file from
// it by appending ".lock".
const char DatabaseFileName[] = "tolvar_server_database_v9.db";
const char PasswordsFileName[] = "initial_account_passwords.txt";
// A start writes the initial accounts' password hashes (tens of ms each) and
// loads the CA bundle; the sanitizer build is several times slower.
constexpr int ExitTimeoutMs = 60000;

// The mask drops the file-type bits that stat reports next to the permissions, so a regular file
// with mode 0100600 gives 0600. A path that cannot be examined gives -1, which equals no
// permission value, so a missing file fails the mode comparisons instead of passing unnoticed.
int fileMode(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777) : -1;
}

// Both variables point into the test's own folder, so per-user data does not land in the home of
// whoever runs the tests. Two tests rely on it: one lists the data folder after a clean run, the
// other searches it for the crash report.
QProcessEnvironment environmentIn(const QString &folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folder);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
    return environment;
}

// Has to run before the peer's start(), which uses the program, environment and ready line set
// here. An empty storageDir means a storage folder inside the peer's own folder. Passing the path
// of an earlier server's storage is how tests restart on existing data or compete for the same
// folder.
void setUpServer(TestPeer *peer, const QStringList &extraArguments, const QString &storageDir = QString())
{
    // The words in braces are placeholders that the peer fills in: the port is later read back
    // through port(), and {dir} is the folder that folder() returns. The extra arguments come
    // after the fixed ones.
    peer->setProgram(QStringLiteral(SERVER_APP_PATH),
                     QStringList {"--listen", "127.0.0.1:{port}", "--storage-dir",
                                  storageDir.isEmpty() ? QStringLiteral("{dir}/storage") : storageDir}
                         + extraArguments);
    peer->setEnvironment(environmentIn(peer->folder()));
    // Ready by its log line: a probing connection that sends nothing would
    // still wait for its first bytes when the test stops the server.
    peer->setReadyLine(QRegularExpression(QStringLiteral("Successfully bound to")));
    peer->setReadyTimeoutMs(ExitTimeoutMs);
}

// The exit code stays -1 when the program timed out, crashed or never started. No test expects -1,
// so each of these shows up as a wrong exit code.
struct ProgramRun {
    int exitCode = -1;
    QString output;
};

// Runs the program to its end in a folder of its own.
ProgramRun runProgram(const QStringList &arguments, const QString &folder)
{
    QProcess process;
    // Standard output and standard error end up in one text, so a test can search for a message
    // without knowing which of the two streams carried it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environmentIn(folder));
    // Relative paths on the command line resolve in this folder. The commandLine test depends on
    // it: its "file/storage" must meet the plain file it created there.
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(SERVER_APP_PATH), arguments);
    ProgramRun run;
    // This is also false when the program could not be started. The kill then has nothing to end,
    // and the run is returned with exit code -1 and whatever output there was.
    if (!process.waitForFinished(ExitTimeoutMs)) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        // Read only after a normal exit, since QProcess gives no meaningful exit code for a
        // process that crashed.
        run.exitCode = process.exitCode();
    }
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

// The database of a stopped server, read through the engine.
class StoredData {
public:
    // Opens the database, and creates it when there is none yet, which some tests use to prepare a
    // storage before the first start. On success the engine takes over the storage object; on
    // failure it is deleted here and engine() stays null. Callers therefore check engine() before
    // using it.
    explicit StoredData(const QString &storageDir)
    {
        auto *storage = new StorageImpl;
        if (storage->init(storageDir + QLatin1Char('/') + QLatin1String(DatabaseFileName)))
            m_engine.reset(new engine_impl::EngineImpl(storage));
        else
            delete storage;
    }
    // The pointer is borrowed: it is valid until close() or the end of this object, whichever
    // comes first.
    Engine *engine() const { return m_engine.get(); }
    // Commits and lets the file go, for a program started on it next.
    void close() { m_engine.reset(); }

private:
    std::unique_ptr<engine_impl::EngineImpl> m_engine;
};

// The names and passwords of the passwords file.
QHash<QString, QString> passwordsIn(const QString &storageDir)
{
    // A file that cannot be opened gives an empty hash, and looking up a name then gives an empty
    // password. A test that goes on with it fails at its login, not here.
    QHash<QString, QString> passwords;
    QFile file(storageDir + QLatin1Char('/') + QLatin1String(PasswordsFileName));
    if (!file.open(QIODevice::ReadOnly))
        return passwords;
    for (const QByteArray &line : file.readAll().trimmed().split('\n')) {
        // A line is a name, one space and a password. Lines with any other number of parts are
        // skipped, including the single empty line that an empty file yields.
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            passwords.insert(QString::fromLatin1(parts[0]), QString::fromLatin1(parts[1]));
    }
    return passwords;
}

// The first message of the class among those the client kept, waited for;
// null after the time-out.
template <class T>
QSharedPointer<T> waitForMessage(LoopbackProtocolClient *client)
{
    // Messages that arrived before the call count too, and the one found stays in the client's
    // list. A test that waits for the same type a second time has to call takeMessages() in
    // between, or it gets the old message again.
    QSharedPointer<T> found;
    LoopbackProtocolClient::waitUntil(
        [&] {
            for (const QSharedPointer<NetworkMessage> &message : client->messages()) {
                // The type is compared with that of a default-constructed T, so T needs a default
                // constructor. The comparison must come before the cast, because
                // qSharedPointerCast converts statically and does not check the object's real
                // class.
                if (message->type() == T().type()) {
                    found = qSharedPointerCast<T>(message);
                    return true;
                }
            }
            return false;
        },
        ExitTimeoutMs);
    return found;
}

// The program over a storage folder whose SSL options name the test CA's
// certificate for localhost, and clients that reach it as the messenger's
// client does: TLS to 127.0.0.1 with the peer name localhost, only the test
// CA trusted, no TLS error ignored, then the handshake.
class TlsServer {
public:
    // Sent in the handshake and also expected back as both the lowest and the highest version the
    // server supports. A server that accepts a wider range therefore fails connectClient() until
    // this value and that check are adapted.
    static constexpr int ProtocolVersion = 21;

    TestPeer &peer() { return m_peer; }
    QString storage() const { return m_storage; }
    // The address the next clients connect from (any loopback address).
    void setClientAddress(const QHostAddress &address) { m_clientAddress = address; }
    // Holds the latest failure only, followed by the server's output up to that moment.
    QString errorString() const { return m_errorString; }

    // Stores the SSL options, then starts the program with the arguments;
    // false, the reason in errorString(), when either failed.
    bool start(const QStringList &arguments, const QString &storageDir = QString())
    {
        // A given folder is used as it is, with the data an earlier server left in it. Tests
        // restart on the same storage this way.
        m_storage = storageDir.isEmpty() ? m_peer.folder() + QStringLiteral("/storage") : storageDir;
        const test_support::TestCa &ca = test_support::TestCa::instance();
        if (!ca.isValid())
            return fail(ca.errorString());
        if (!QDir().mkpath(m_storage))
            return fail(QStringLiteral("no storage folder"));
        {
            // The inner block closes the database before the program starts, which would otherwise
            // find it in use. On a new folder this leaves a database that exists but has no
            // accounts, so the program still creates its initial ones and their passwords file.
            StoredData stored(m_storage);
            if (stored.engine() == nullptr)
                return fail(QStringLiteral("no database"));
            // Clients trust the test CA alone, so the server has to present this certificate
            // instead of one it makes itself. Certificate and key are stored as PEM text.
            stored.engine()->serverPropertyEngine()->setServerSslOptions(
                ServerSslOptions(true, QString::fromUtf8(ca.serverCertificate().toPem()),
                                 QString::fromUtf8(ca.serverKey().toPem()), QString()));
        }
        // Passes the resolved path instead of leaving it to the default, so the program opens the
        // same folder in which the SSL options were just stored.
        setUpServer(&m_peer, arguments, m_storage);
        if (!m_peer.start())
            return fail(m_peer.errorString());
        return true;
    }

    // A client that shook hands with the server; null when it could not.
    LoopbackProtocolClient *connectClient()
    {
        // The vector owns the clients through pointers, so the raw pointers handed out stay valid
        // while it grows. They end with stop() or with this object. A client whose connection
        // failed stays in the list as well.
        m_clients.push_back(std::make_unique<LoopbackProtocolClient>());
        LoopbackProtocolClient *client = m_clients.back().get();
        // Binding must happen before connecting, because it fixes the source address the server
        // sees. With no address set, the system chooses one.
        if (!m_clientAddress.isNull() && !client->socket()->bind(m_clientAddress)) {
            fail(QStringLiteral("cannot bind ") + m_clientAddress.toString());
            return nullptr;
        }
        // The socket goes to the numeric address while the certificate is checked against the name
        // localhost, which is the name the test certificate carries.
        client->connectToHostEncrypted(m_peer.host(), m_peer.port(), {test_support::TestCa::instance().caCertificate()},
                                       QStringLiteral("localhost"));
        if (!client->waitForConnected(ExitTimeoutMs)) {
            fail(QStringLiteral("TLS: ") + client->socket()->errorString());
            return nullptr;
        }
        // Request ids are fixed by convention here: 1 for the handshake, 2 for the login. Tests
        // continue from 3, so a reply can be matched to its request.
        client->send(HandshakeRequest(1, ProtocolVersion, HostPort(m_peer.host(), m_peer.port())));
        const auto response = waitForMessage<HandshakeResponse>(client);
        if (!response) {
            fail(QStringLiteral("no handshake response"));
            return nullptr;
        }
        // Every type the protocol knows, the server's id, no redirection.
        if (response->requestId() != 1 || response->error().errorCode() != ResponseErrorCode::NoError
            || response->minProtocolVersionSupportedByServer() != ProtocolVersion
            || response->maxProtocolVersionSupportedByServer() != ProtocolVersion
            || !response->redirectHostPort().host().isEmpty() || response->tolvarServerId().isEmpty()
            || response->networkMessageTypesSupportedByServer().size() != NetworkMessageType::allValues().size()) {
            fail(QStringLiteral("handshake: ") + response->toString());
            return nullptr;
        }
        // Drops the handshake reply and anything that came with it, so the caller starts with an
        // empty list.
        client->takeMessages();
        return client;
    }

    // The login's reply, on a new client that shook hands (given through
    // client); null when none came.
    QSharedPointer<LoginResponse> logIn(const QString &userName, const QString &password,
                                        LoopbackProtocolClient **loggedIn = nullptr)
    {
        // Opens a new connection for each login, so several logins in one test do not share a
        // session or a message list.
        LoopbackProtocolClient *client = connectClient();
        if (client == nullptr)
            return nullptr;
        client->send(LoginRequest(2, userName, password, ClientOsType::LinuxDesktop, QString(), true));
        const auto response = waitForMessage<LoginResponse>(client);
        if (!response)
            fail(QStringLiteral("no login response"));
        // Set even when the login was refused or no reply came, because the connection exists by
        // then. When connecting itself failed, the function has already returned and the caller's
        // pointer is untouched.
        if (loggedIn != nullptr)
            *loggedIn = client;
        return response;
    }

    // Logged in as the user with the password: a session and the user's id.
    bool logsIn(const QString &userName, const QString &password, LoopbackProtocolClient **loggedIn = nullptr,
                qint64 *userId = nullptr)
    {
        const auto response = logIn(userName, password, loggedIn);
        if (!response)
            return false;
        // Success takes more than the status: there must be a session id, a positive user id and
        // no cloud mode. A reply with a good status but an empty session therefore counts as a
        // failure.
        if (response->status() != LoginResponseStatus::Success || response->userSessionId().isEmpty()
            || response->userId() <= 0 || response->isCloudModeEnabled())
            return fail(userName + QStringLiteral(": ") + response->toString());
        // Written only after a successful login; otherwise the caller's value stays as it was.
        if (userId != nullptr)
            *userId = response->userId();
        return true;
    }

    // Refused with that status.
    bool isRefused(const QString &userName, const QString &password, LoginResponseStatus status)
    {
        const auto response = logIn(userName, password);
        if (!response)
            return false;
        // Comparing the text of whole replies checks the other fields along with the status. A
        // refusal must carry an empty session id, the user id -1 and cloud mode off, so one that
        // names the user's real id fails.
        const QString expected = LoginResponse(2, status, QByteArray(), -1, false).toString();
        return response->toString() == expected || fail(userName + QStringLiteral(": ") + response->toString());
    }

    // The clients go first, then the program with SIGTERM: its exit code.
    int stop()
    {
        // Pointers obtained from connectClient() or a login dangle after this. The peer itself
        // remains, so its output can still be read once the program has ended.
        m_clients.clear();
        return m_peer.stop();
    }

private:
    // The constant false lets bool callers write "return fail(...)". Functions that return a
    // pointer call it first and then return null. The server's output is added because the cause
    // of a failed connection is often visible only there.
    bool fail(const QString &reason)
    {
        m_errorString = reason + QStringLiteral("\n") + QString::fromLocal8Bit(m_peer.output());
        return false;
    }

    TestPeer m_peer;
    // Declared after the peer and therefore destroyed before it. When a failed check leaves a test
    // early, the clients still go first, in the same order as in stop().
    std::vector<std::unique_ptr<LoopbackProtocolClient>> m_clients;
    QString m_storage;
    QString m_errorString;
    QHostAddress m_clientAddress;
};

// Far below the web API's idle limit (60 s), whose closings would free
// descriptors of a server that ran out of them.
constexpr int HttpAnswerTimeoutMs = 5000;

// A kept-alive HTTPS connection from 127.0.0.1 that has had one answer; null
// when the server did not answer in time.
std::unique_ptr<QSslSocket> keptAliveHttpConnection(quint16 port)
{
    auto socket = std::make_unique<QSslSocket>();
    // Certificate checks are off because only the connection matters to the callers, not who
    // answers.
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    if (!socket->waitForEncrypted(HttpAnswerTimeoutMs))
        return nullptr;
    // Has no "Connection: close" header, so under HTTP/1.1 the connection stays open after the
    // answer and keeps occupying a descriptor in the server.
    socket->write("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n");
    QByteArray answer;
    // Reads until the blank line that ends the headers; the body may still be on its way. The
    // limit applies to each wait, not to the whole answer. If the server closes or stays silent,
    // the loop ends and the check of the first bytes decides.
    while (!answer.contains("\r\n\r\n") && socket->waitForReadyRead(HttpAnswerTimeoutMs))
        answer += socket->readAll();
    return answer.startsWith("HTTP/1.1 ") ? std::move(socket) : nullptr;
}

} // namespace

// Apart from the last two, which call into the server's code directly, the tests run the built
// program. Each works in temporary folders of its own, so they share no storage and can run in any
// order. A slot ending in _data supplies the rows for the slot of the same name without that
// ending, which Qt Test runs once per row.
class ServerProgramTest : public QObject {
    Q_OBJECT

private slots:
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("expected");
        // Shared by rows that test some other option, so that a missing --listen is not what stops
        // them.
        const QStringList listen = {"--listen", "127.0.0.1:7777"};
        // Valid command lines reach the storage folder, which cannot be made
        // under a file: the run ends there with 1.
        const QStringList blocked = {"--storage-dir", "file/storage"};
        const QString usage = QStringLiteral("Usage:");
        const QString storageFailure = QStringLiteral("Cannot create storage folder:");
        QTest::newRow("no arguments") << QStringList() << 1 << usage;
        QTest::newRow("cloud alone") << QStringList {"--cloud"} << 1 << usage;
        // The cloud switch counts only when written exactly as "--cloud". With a value or a single
        // dash it is reported as unknown, although other long options do accept a single dash, as
        // the "change without password" row shows.
        QTest::newRow("cloud=1") << (QStringList {"--cloud=1"} + listen) << 1 << "Unknown option 'cloud'";
        QTest::newRow("-cloud") << (QStringList {"-cloud"} + listen) << 1 << "Unknown option 'cloud'";
        // The control server option does not exist unless --cloud is given too, so the message is
        // about an unknown option and not about a wrong value.
        QTest::newRow("control server without cloud")
            << (listen + QStringList {"--control-server", "127.0.0.1:1"}) << 1 << "Unknown option 'control-server'";
        QTest::newRow("no listen") << QStringList {"--storage-dir", "s"} << 1 << "The '--listen' option is required.";
        QTest::newRow("listen without port")
            << QStringList {"--listen", "localhost"} << 1 << "Invalid '--listen' option. HOST:PORT format is expected.";
        QTest::newRow("empty storage dir")
            << (listen + QStringList {"--storage-dir="}) << 1 << "The '--storage-dir' option is required.";
        QTest::newRow("both commands") << (listen + QStringList {"--create-admin", "--change-password"}) << 1
                                       << "The options '--create-admin' and '--change-password' can't be used "
                                          "simultaneously.";
        QTest::newRow("create without name") << (listen + QStringList {"--create-admin", "--password", "x"}) << 1
                                             << "The '--username' option is required to create new user with admin "
                                                "rights.";
        QTest::newRow("create without password") << (listen + QStringList {"--create-admin", "--username", "a"}) << 1
                                                 << "The '--password' option is required to create new user with "
                                                    "admin rights.";
        QTest::newRow("change without name") << (listen + QStringList {"--change-password"}) << 1
                                             << "The '--username' option is required to change user password.";
        QTest::newRow("change without password") << (listen + QStringList {"-change-password", "-username", "a"}) << 1
                                                 << "The '--password' option is required to update user password.";
        QTest::newRow("cloud without control server")
            << (QStringList {"--cloud"} + listen) << 1 << "The '--control-server' option is required.";
        QTest::newRow("cloud bad control server")
            << (listen + QStringList {"--cloud", "--control-server", "nowhere"}) << 1
            << "Invalid '--control-server' option. HOST:PORT format is expected.";
        // The switch is given twice on purpose: repeating it must not be an error. A valid control
        // server address is included so that the rows below depend on the idle time-out alone.
        const QStringList cloud = listen + QStringList {"--cloud", "--control-server", "127.0.0.1:1", "--cloud"};
        QTest::newRow("idle 65536") << (cloud + QStringList {"--idle-timeout-in-sec", "65536"}) << 1
                                    << "The '--idle-timeout-in-sec' option is invalid.";
        QTest::newRow("idle text") << (cloud + QStringList {"--idle-timeout-in-sec", "ten"}) << 1
                                   << "The '--idle-timeout-in-sec' option is invalid.";
        // The upper bound. 65535 is accepted, so the run goes on and ends at the blocked storage
        // folder, while 65536 above is refused as an invalid option. The next row shows that 0 is
        // accepted as well.
        QTest::newRow("idle 65535") << (cloud + blocked + QStringList {"--idle-timeout-in-sec", "65535"}) << 1
                                    << storageFailure;
        QTest::newRow("idle 0") << (cloud + blocked + QStringList {"--idle-timeout-in-sec", "0"}) << 1
                                << storageFailure;
        QTest::newRow("version") << QStringList {"--version"} << 0 << "Tolvar Server 1.0.0.1";
        QTest::newRow("help") << QStringList {"--help"} << 0 << "--create-admin";
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        // A plain file in the place where the "blocked" rows want a folder, so creating
        // "file/storage" must fail whatever rights the test runs with.
        QFile file(folder.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const ProgramRun run = runProgram(arguments, folder.path());
        // Checked before the exit code, because a failure here prints the whole output, which
        // usually tells why the code is wrong too.
        QVERIFY2(run.output.contains(expected), qPrintable(run.output));
        QCOMPARE(run.exitCode, exitCode);
        // Rejected before the start-up: nothing logged of it, nothing made.
        if (!expected.startsWith("Cannot")) {
            QVERIFY2(!run.output.contains("Starting Tolvar Server..."), qPrintable(run.output));
            QVERIFY(!QFileInfo::exists(folder.filePath("storage")));
        }
        // Applies to every row, including the help and usage texts: neither the cloud switch nor
        // the test-data option may be made known to users. The messages about an unknown option
        // pass because they name it without dashes.
        QVERIFY(!run.output.contains("--cloud") && !run.output.contains("test-data-dir"));
    }

    void freshStartThenStop_data()
    {
        // Both signals must lead to the same orderly end, so every check after the exit is made
        // for each of them.
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void freshStartThenStop()
    {
        QFETCH(int, signalNumber);
        TestPeer server;
        setUpServer(&server, {});
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const QString storage = server.folder() + QStringLiteral("/storage");
        const QString database = storage + QLatin1Char('/') + QLatin1String(DatabaseFileName);
        // The start is complete at this point, so the folders and files exist. Folders must be
        // closed to everyone but the owner, and files must not be executable either. The lock file
        // is checked now because it is gone after a clean exit.
        QCOMPARE(fileMode(storage), 0700);
        QCOMPARE(fileMode(storage + "/attachments"), 0700);
        QCOMPARE(fileMode(database), 0600);
        QCOMPARE(fileMode(database + ".lock"), 0600);
        const QString passwordsFile = storage + "/initial_account_passwords.txt";
        QCOMPARE(fileMode(passwordsFile), 0600);

        // An HTTPS connection reaches the web API, which serves its pages.
        // The certificate is the one the server made itself at this start:
        // what is shown here is the road, not the trust.
        QSslSocket http;
        http.setPeerVerifyMode(QSslSocket::VerifyNone);
        http.connectToHostEncrypted(server.host(), server.port());
        QVERIFY(http.waitForEncrypted(10000));
        http.write("GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
        QByteArray page;
        // The page may come in several pieces, so each try appends what has arrived. The macro
        // runs the event loop between tries, which lets the socket receive more.
        QTRY_VERIFY_WITH_TIMEOUT((page += http.readAll()).contains("</html>"), 10000);
        QVERIFY2(page.startsWith("HTTP/1.1 200 "), page.constData());
        QVERIFY(page.contains("Welcome to Tolvar Server"));

        // Sent directly instead of through stop(), because the signal varies by row.
        QVERIFY(::kill(pid_t(server.processId()), signalNumber) == 0);
        QCOMPARE(server.waitForExit(ExitTimeoutMs), 0);
        // Taken after the exit so that the lines written while quitting are included.
        const QString output = QString::fromLocal8Bit(server.output());
        QVERIFY2(output.contains("Quitting..."), qPrintable(output));
        QVERIFY2(output.contains(passwordsFile), qPrintable(output));
        // A default first start is quiet: the optional features left off are
        // named once as information, and the long wait for the certificate's
        // key is announced before it begins.
        static const QRegularExpression warningLine(QStringLiteral("^\\S+ (WARNING|CRITICAL|FATAL) .*$"),
                                                    QRegularExpression::MultilineOption);
        QVERIFY2(!warningLine.match(output).hasMatch(), qPrintable(warningLine.match(output).captured(0)));
        QCOMPARE(output.count(QStringLiteral("Optional features off:")), 1);
        // indexOf gives -1 for a missing text, which is smaller than any real position. The order
        // check alone would then pass, so presence is tested separately.
        const int announced =
            output.indexOf(QStringLiteral("creating a self-signed certificate, this takes a few seconds"));
        QVERIFY2(announced >= 0 && announced < output.indexOf(QStringLiteral("Successfully bound to")),
                 qPrintable(output));
        // A clean exit removes the lock. After SIGKILL it stays behind, as
        // oneServerPerStorageDirectory shows.
        QVERIFY(!QFileInfo::exists(database + ".lock"));
        // The data folder must hold this one path and nothing else, so a component that starts
        // writing somewhere new under it fails here.
        QCOMPARE(QDir(server.folder() + "/data").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList {"Tolvar"});
        QCOMPARE(QDir(server.folder() + "/data/Tolvar").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList {"Tolvar Server"});

        QFile passwords(passwordsFile);
        QVERIFY(passwords.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = passwords.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        StoredData stored(storage);
        // Possible only now that the server has exited and released the database.
        QVERIFY(stored.engine() != nullptr);
        for (const QByteArray &line : lines) {
            const QList<QByteArray> parts = line.split(' ');
            // The output may name the passwords file, as checked above, but not show any password
            // from it.
            QVERIFY2(!output.contains(QString::fromLatin1(parts[1])), "a password reached the output");
            const User user = stored.engine()->userEngine()->findUserByUserName(QString::fromLatin1(parts[0]));
            QVERIFY(PasswordHash::verify(QString::fromLatin1(parts[1]), user.passwordHash()));
        }
        const RoomList rooms = stored.engine()->roomEngine()->selectAllRooms();
        QCOMPARE(rooms.size(), 3);
        int messages = 0;
        // Adds up the messages of all rooms, at most 10 from each. The expected 3 is the total, so
        // this does not prove that every room has one.
        for (const Room &room : rooms)
            messages +=
                stored.engine()->textMessageEngine()->selectLatestTextMessagesInRoom(room.roomId(), 0, 10).size();
        QCOMPARE(messages, 3);
    }

    void startRaisesTheOpenFileLimit()
    {
        constexpr rlim_t Lowered = 256;
        rlimit saved {};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
        // The test needs room between the lowered soft limit and a finite hard limit. With a hard
        // limit of 256 or less the server could raise nothing, and an unlimited one has no number
        // to look for in the log line.
        if (saved.rlim_max <= Lowered || saved.rlim_max == RLIM_INFINITY)
            QSKIP("the hard open-file limit leaves nothing to raise");
        // The program inherits the lowered soft limit.
        rlimit lowered = saved;
        // Only the soft limit changes. The hard limit stays, because an ordinary process may raise
        // its soft limit up to it, and that is what the server is expected to do.
        lowered.rlim_cur = Lowered;
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &lowered) == 0);
        TestPeer server;
        setUpServer(&server, {});
        const bool started = server.start();
        // The old limit comes back before the result is checked. A failed QVERIFY2 leaves the
        // function at once, and the test process would otherwise keep the limit of 256 for all
        // later tests.
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &saved) == 0);
        QVERIFY2(started, qPrintable(server.errorString()));
        const QString output = QString::fromLocal8Bit(server.output());
        QVERIFY2(output.contains(QStringLiteral("Open-file limit: %1 (raised from %2)")
                                     .arg(qint64(saved.rlim_max))
                                     .arg(qint64(Lowered))),
                 qPrintable(output));
        QCOMPARE(server.stop(), 0);
    }

    // Kept-alive HTTP connections from one address, as many as the server's
    // open-file limit: they count against the cap over all connections,
    // which stays below the limit, so each is served at once and the newest
    // close the oldest; a wrong login (whose password check may start a
    // thread) and a good one from another address are answered, and the
    // process lives.
    void keptAliveHttpFloodLeavesRoomForLogins()
    {
        constexpr rlim_t Limit = 300;
        TlsServer server;
        QVERIFY2(server.start({}), qPrintable(server.errorString()));
        const QHash<QString, QString> passwords = passwordsIn(server.storage());
        // Soft and hard limit are lowered together, so the server cannot raise the value again. It
        // has to be done to the running process, because the server adjusts its own limit while
        // starting.
        const rlimit lowered {Limit, Limit};
        QVERIFY(::prlimit(pid_t(server.peer().processId()), RLIMIT_NOFILE, &lowered, nullptr) == 0);
        std::vector<std::unique_ptr<QSslSocket>> flood;
        // Opens as many connections as the server may have descriptors. Its own files and
        // listening socket need some of them, so it can serve the last connection only by closing
        // earlier ones.
        for (rlim_t i = 0; i < Limit; ++i) {
            std::unique_ptr<QSslSocket> socket = keptAliveHttpConnection(server.peer().port());
            QVERIFY2(socket, qPrintable(QStringLiteral("connection %1 not answered\n").arg(i)
                                        + QString::fromLocal8Bit(server.peer().output()).right(3000)));
            flood.push_back(std::move(socket));
        }
        const auto openCount = [&flood] {
            return int(std::count_if(flood.begin(), flood.end(), [](const std::unique_ptr<QSslSocket> &socket) {
                // The zero wait gives the socket a chance to notice that the server has closed it.
                // No event loop runs here, so without it the state could still say connected.
                socket->waitForReadyRead(0);
                return socket->state() == QAbstractSocket::ConnectedState;
            }));
        };
        // With a limit of 300 this is 300 * 9 / 10 = 270, so at most 269 connections may still be
        // open. That shows the server closed old ones well before reaching its limit.
        QVERIFY2(openCount() < int(Limit) * 9 / 10, qPrintable(QString::number(openCount())));
        server.setClientAddress(QHostAddress(QStringLiteral("127.0.0.2")));
        QVERIFY2(server.isRefused("admin", QStringLiteral("wrong"), LoginResponseStatus::InvalidPasswordError),
                 qPrintable(server.errorString()));
        QVERIFY2(server.logsIn("admin", passwords["admin"]), qPrintable(server.errorString()));
        QVERIFY(server.peer().isRunning());
        flood.clear();
        QCOMPARE(server.stop(), 0);
    }

    // 300 clients behind one address, as an office after a restart: all
    // connect at once and all log in.
    void sharedAddressReconnectingAllLogIn()
    {
        constexpr int ClientCount = 300;
        TlsServer server;
        QVERIFY2(server.start({}), qPrintable(server.errorString()));
        const QHash<QString, QString> passwords = passwordsIn(server.storage());
        // Kept apart from the server helper's own list, because connectClient() waits for each
        // handshake before it returns and the clients would arrive one after another. Declared
        // after the server, so they are destroyed before it when a check fails early.
        std::vector<std::unique_ptr<LoopbackProtocolClient>> clients;
        for (int i = 0; i < ClientCount; ++i) {
            clients.push_back(std::make_unique<LoopbackProtocolClient>());
            clients.back()->connectToHostEncrypted(server.peer().host(), server.peer().port(),
                                                   {test_support::TestCa::instance().caCertificate()},
                                                   QStringLiteral("localhost"));
        }
        // Starts only after every connection has been begun, so the server faces all of them
        // together although this loop waits for them in turn.
        for (const auto &client : clients) {
            QVERIFY2(client->waitForConnected(ExitTimeoutMs), qPrintable(client->socket()->errorString()));
            client->send(
                HandshakeRequest(1, TlsServer::ProtocolVersion, HostPort(server.peer().host(), server.peer().port())));
            // Sent without waiting for the handshake reply, so the server must handle two requests
            // that arrive back to back in the right order.
            client->send(LoginRequest(2, QStringLiteral("admin"), passwords["admin"], ClientOsType::LinuxDesktop,
                                      QString(), true));
        }
        int loggedIn = 0;
        for (const auto &client : clients) {
            // Failures are counted instead of ending the test at the first one, so the final
            // comparison shows how many clients got in.
            const auto response = waitForMessage<LoginResponse>(client.get());
            if (response && response->status() == LoginResponseStatus::Success)
                ++loggedIn;
        }
        QCOMPARE(loggedIn, ClientCount);
        clients.clear();
        QCOMPARE(server.stop(), 0);
    }

    // Two clients over TLS: both log in with the initial passwords (from the
    // passwords file, or from the INI, which leaves no file and no forced
    // change), a ping is answered, and admin's message into "Welcome!" is
    // answered with its id and reaches bob.
    void endToEndOverTls_data()
    {
        QTest::addColumn<bool>("withIni");
        QTest::newRow("passwords file") << false;
        QTest::newRow("passwords in the INI") << true;
    }
    void endToEndOverTls()
    {
        QFETCH(bool, withIni);
        TlsServer server;
        // The same path start() picks by default. It is needed earlier here because the INI has to
        // be in place before the program's first start, when the accounts are created.
        const QString storage = server.peer().folder() + QStringLiteral("/storage");
        QHash<QString, QString> passwords;
        if (withIni) {
            passwords = {{"admin", "Admin-Pass-1"}, {"bob", "Bob-Pass-1"}, {"alice", "Alice-Pass-1"}};
            QVERIFY(QDir().mkpath(storage));
            QFile ini(storage + "/tolvar_server.ini");
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[initialAccountPasswords]\n");
            for (auto i = passwords.cbegin(); i != passwords.cend(); ++i)
                ini.write((i.key() + '=' + i.value() + '\n').toLatin1());
            ini.close();
        }
        QVERIFY2(server.start({}), qPrintable(server.errorString()));
        // The passwords file exists exactly when the INI did not supply the passwords.
        QCOMPARE(QFileInfo::exists(storage + '/' + PasswordsFileName), !withIni);
        if (!withIni)
            passwords = passwordsIn(storage);
        QCOMPARE(passwords.size(), 3);

        LoopbackProtocolClient *admin = nullptr;
        LoopbackProtocolClient *bob = nullptr;
        qint64 adminId = 0;
        QVERIFY2(server.logsIn("admin", passwords["admin"], &admin, &adminId), qPrintable(server.errorString()));
        QVERIFY2(server.logsIn("bob", passwords["bob"], &bob), qPrintable(server.errorString()));
        QVERIFY2(server.logsIn("alice", passwords["alice"]), qPrintable(server.errorString()));
        // Uses another account's valid password, which shows that a password is checked against
        // the named user and not merely against the known ones.
        QVERIFY2(server.isRefused("bob", passwords["admin"], LoginResponseStatus::InvalidPasswordError),
                 qPrintable(server.errorString()));

        // Removes the login reply, so that what follows is answered to the ping.
        admin->takeMessages();
        admin->send(PingRequest(3, 1234567, 0));
        const auto pong = waitForMessage<PingResponse>(admin);
        QVERIFY(pong);
        QCOMPARE(pong->requestId(), 3);
        QCOMPARE(pong->clientTimestampUtcInMillis(), qint64(1234567));

        // The fresh start's third room.
        const qint64 welcomeRoomId = 3;
        const QString text = QStringLiteral("Hello from admin");
        // Both lists are emptied before sending, so the event found at bob's side can only have
        // come after this point.
        admin->takeMessages();
        bob->takeMessages();
        admin->send(CreateTextMessageRequest(4, welcomeRoomId, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                                             text, QByteArray()));
        const auto created = waitForMessage<CreateTextMessageResponse>(admin);
        QVERIFY(created);
        const qint64 messageId = created->createdTextMessageId();
        // The id is the server's choice, so the expected reply is built from it. The comparison
        // then covers the remaining fields, and the next check makes sure the id is a real one.
        QCOMPARE(created->toString(), CreateTextMessageResponse(4, messageId).toString());
        QVERIFY(messageId > 0);
        const auto event = waitForMessage<TextMessageCreatedEvent>(bob);
        QVERIFY(event);
        // The event was already received, so the server can end. The database can be read only
        // after that.
        QCOMPARE(server.stop(), 0);

        StoredData stored(storage);
        QVERIFY(stored.engine() != nullptr);
        QCOMPARE(stored.engine()->roomEngine()->findRoomByRoomId(welcomeRoomId).roomName(), QStringLiteral("Welcome!"));
        const TextMessage message = stored.engine()->textMessageEngine()->findTextMessageByTextMessageId(messageId);
        // What bob was sent must match the stored message in every field that its text shows. The
        // checks below then compare that message with what admin sent.
        QCOMPARE(event->textMessage().toString(), message.toString());
        QCOMPARE(message.userId(), adminId);
        QCOMPARE(message.roomId(), welcomeRoomId);
        QCOMPARE(message.text(), text);
        for (auto i = passwords.cbegin(); i != passwords.cend(); ++i) {
            const User user = stored.engine()->userEngine()->findUserByUserName(i.key());
            // Passwords made up by the server must be changed by their users, while those chosen
            // in the INI need not be.
            QCOMPARE(user.properties().isUserForcedToChangeItsPassword(), !withIni);
        }
    }

    // An administrator's simulated crash ends the program the way any fault
    // does: the crash exit code and a report with the access-violation text.
    void simulatedCrashOverTls()
    {
        if (qEnvironmentVariableIsSet("TOLVAR_SANITIZER_BUILD")
            && qgetenv("ASAN_OPTIONS").contains("allow_user_segv_handler=0"))
            QSKIP("AddressSanitizer owns SIGSEGV in this run and reports the fault itself");
        TlsServer server;
        QVERIFY2(server.start({}), qPrintable(server.errorString()));
        const QHash<QString, QString> passwords = passwordsIn(server.storage());
        LoopbackProtocolClient *admin = nullptr;
        QVERIFY2(server.logsIn("admin", passwords["admin"], &admin), qPrintable(server.errorString()));
        admin->send(SimulateServerCrashRequest(5));
        // The event loop carries the request out; the program then ends.
        QVERIFY(LoopbackProtocolClient::waitUntil([&server] { return !server.peer().isRunning(); }, ExitTimeoutMs));
        QCOMPARE(server.peer().waitForExit(ExitTimeoutMs), 0x15);
        // The report is searched for through the whole data folder, so that one written to an
        // unexpected place, or a second one, is noticed as well.
        QStringList reports;
        QDirIterator found(server.peer().folder() + QStringLiteral("/data"), {QStringLiteral("*.log")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (found.hasNext())
            reports << found.next();
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports.first().contains(QStringLiteral("/Crash Reports/")), qPrintable(reports.first()));
        QFile report(reports.first());
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(report.readAll());
        QVERIFY2(text.contains(QStringLiteral("The thread tried to read from or write to a virtual address that it "
                                              "does not have appropriate access to.")),
                 qPrintable(text));
    }

    // A test-data folder fills the new database over the event loop; the
    // generated accounts take the two configured passwords, or generated
    // ones from the passwords file that must be changed.
    void testDataFolderFillsTheDatabase_data()
    {
        QTest::addColumn<bool>("withIni");
        QTest::newRow("with passwords in the INI") << true;
        QTest::newRow("without INI") << false;
    }
    void testDataFolderFillsTheDatabase()
    {
        QFETCH(bool, withIni);
        TestPeer server;
        const QString testData = server.folder() + QStringLiteral("/test_data");
        const QString storage = server.folder() + QStringLiteral("/storage");
        // Creates the parent folders first and reports success only when every byte was accepted,
        // so a partly prepared data set stops the test before the server starts.
        const auto write = [](const QString &path, const QByteArray &data) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
        };
        // Pictures are stored as they are, never decoded.
        const QByteArray pictureData("\xff\xd8\xff\xe0 picture bytes");
        // The numbers return in the checks below: 12 users with admin among them, 4 public rooms,
        // and a message count that follows from the 1500 here. Change them together.
        QVERIFY(write(testData + "/test_data_filler_config.json",
                      "{\"total_number_of_users\": 12, \"min_users_in_public_room\": 2, "
                      "\"max_users_in_public_room\": 4, \"number_of_private_rooms_per_user\": 2, "
                      "\"total_number_of_public_rooms\": 4, \"total_number_of_text_messages\": 1500}"));
        for (const char *name : {"Jane_Doe.jpg", "Jane_Smith.jpg", "admin.jpg"})
            QVERIFY(write(testData + "/Characters/" + name, pictureData));
        // Two names for four public rooms, with an empty line between them. The filler must still
        // produce all four.
        QVERIFY(write(testData + "/Public_Room_Names/Public_Room_Names_en.txt", "Garden\n\nKitchen\n"));
        QVERIFY(write(testData + "/Texts/a.txt", "Hello\n\n\nWorld line\n"));
        if (withIni) {
            QVERIFY(write(storage + "/tolvar_server.ini",
                          "[initialAccountPasswords]\nadmin=Admin-Pass-1\ngeneratedUsers=Users-Pass-1\n"));
        }
        setUpServer(&server, {"--test-data-dir", testData});
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // The user, public-room and message steps and the whole filler.
        const auto doneLines = [&server] {
            // Counts afresh over the whole output on each call, so it can be polled. Lines are
            // trimmed first, so trailing blanks or a carriage return do not hide the ending.
            int count = 0;
            for (const QString &line : QString::fromLocal8Bit(server.output()).split(QLatin1Char('\n')))
                count += line.trimmed().endsWith(QLatin1String("- Done.")) ? 1 : 0;
            return count;
        };
        // The filler works on after the server has reported itself ready, so the test has to wait
        // for its last line. Stopping earlier would leave the database partly filled.
        QTRY_COMPARE_WITH_TIMEOUT(doneLines(), 4, ExitTimeoutMs);
        QCOMPARE(server.stop(), 0);

        // These start as the INI's values and are replaced from the passwords file when there was
        // no INI.
        QString adminPassword = QStringLiteral("Admin-Pass-1");
        QString usersPassword = QStringLiteral("Users-Pass-1");
        const QString passwordsFile = storage + "/initial_account_passwords.txt";
        QCOMPARE(QFileInfo::exists(passwordsFile), !withIni);
        if (!withIni) {
            QCOMPARE(fileMode(passwordsFile), 0600);
            QFile passwords(passwordsFile);
            QVERIFY(passwords.open(QIODevice::ReadOnly));
            for (const QByteArray &line : passwords.readAll().trimmed().split('\n')) {
                const QList<QByteArray> parts = line.split(' ');
                QCOMPARE(parts.size(), 2);
                (parts[0] == "admin" ? adminPassword : usersPassword) = QString::fromLatin1(parts[1]);
            }
            // Were the file to lack one of the two entries, that variable would still hold its INI
            // value, so this shows that both were read.
            QVERIFY(adminPassword != "Admin-Pass-1" && usersPassword != "Users-Pass-1");
        }
        StoredData stored(storage);
        QVERIFY(stored.engine() != nullptr);
        const UserList users = stored.engine()->userEngine()->selectAllUsers();
        QCOMPARE(users.size(), 12);
        for (const User &user : users) {
            QCOMPARE(user.properties().isUserForcedToChangeItsPassword(), !withIni);
            QVERIFY(PasswordHash::verify(
                User::passwordHashFromPassword(user.userName() == "admin" ? adminPassword : usersPassword),
                user.passwordHash()));
        }
        int publicRooms = 0;
        for (const Room &room : stored.engine()->roomEngine()->selectAllRooms())
            publicRooms += room.roomType() == RoomType::Public ? 1 : 0;
        QCOMPARE(publicRooms, 4);
        // One more than the 1500 configured above, so the two numbers have to be changed together.
        QCOMPARE(stored.engine()->textMessageEngine()->textMessageCount(), qint64(1501));

        // Started again on that storage: admin and a generated account log
        // in through the program with their passwords, not with each other's.
        QString generated;
        // Any account other than admin will do, as they all share one password; the loop keeps the
        // last.
        for (const User &user : users) {
            if (user.userName() != "admin")
                generated = user.userName();
        }
        // Must come before the start below, which opens the same database. The users read earlier
        // are still usable, since the list is a separate copy.
        stored.close();
        TlsServer again;
        QVERIFY2(again.start({}, storage), qPrintable(again.errorString()));
        QVERIFY2(again.logsIn("admin", adminPassword), qPrintable(again.errorString()));
        QVERIFY2(again.logsIn(generated, usersPassword), qPrintable(again.errorString()));
        // The reverse of the login above: the admin password is valid, but not for this account.
        QVERIFY2(again.isRefused(generated, adminPassword, LoginResponseStatus::InvalidPasswordError),
                 qPrintable(again.errorString()));
        QCOMPARE(again.stop(), 0);
    }

    // In cloud mode the link to the control server starts once the server
    // listens; without a CA file the default set verifies it.
    void cloudModeStartsTheControlLink_data()
    {
        QTest::addColumn<QString>("controlServer");
        QTest::addColumn<QString>("expected");
        // A port that was free a moment ago, so the connection attempt is made and finds nobody.
        // The log line that announces the attempt is all this row needs.
        QTest::newRow("nothing listening")
            << QStringLiteral("127.0.0.1:%1").arg(TestPeer::freePort()) << QStringLiteral("Connecting to: 127.0.0.1:");
        QTest::newRow("port 0") << QStringLiteral("127.0.0.1:0")
                                << QStringLiteral("Wrong params provided: m_serverHostPort=");
    }
    void cloudModeStartsTheControlLink()
    {
        QFETCH(QString, controlServer);
        QFETCH(QString, expected);
        TestPeer server;
        setUpServer(&server, {"--cloud", "--control-server", controlServer});
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // The link starts after the server has begun to listen, and the ready line is the
        // listening message, so its own line may come slightly later.
        QTRY_VERIFY_WITH_TIMEOUT(QString::fromLocal8Bit(server.output()).contains(expected), ExitTimeoutMs);
        QCOMPARE(server.stop(), 0);
        const QString output = QString::fromLocal8Bit(server.output());
        QVERIFY(output.contains("controlServerCertificate is not set"));
        // Listening came first: the link reports the server's own address.
        QVERIFY(output.indexOf("Successfully bound to") < output.indexOf(expected));
    }

    void oneServerPerStorageDirectory()
    {
        TestPeer first;
        setUpServer(&first, {});
        QVERIFY2(first.start(), qPrintable(first.errorString()));
        const QString storage = first.folder() + QStringLiteral("/storage");
        const QString lock = storage + QLatin1Char('/') + QLatin1String(DatabaseFileName) + ".lock";

        TestPeer second;
        setUpServer(&second, {}, storage);
        // The start fails because the program ends without ever printing the ready line.
        QVERIFY(!second.start());
        QCOMPARE(second.waitForExit(ExitTimeoutMs), 1);
        QVERIFY2(second.output().contains("Database is locked by another process."), second.output().constData());
        // The refused server must leave the lock of the running one in place.
        QVERIFY(QFileInfo::exists(lock));

        // Killed, the first leaves its lock behind; it does not block a start.
        QVERIFY(::kill(pid_t(first.processId()), SIGKILL) == 0);
        // Waits until the process is really gone, so that the third start meets an abandoned lock
        // and not a live owner. The exit code is of no interest after SIGKILL.
        first.waitForExit(ExitTimeoutMs);
        QVERIFY(QFileInfo::exists(lock));
        TestPeer third;
        setUpServer(&third, {}, storage);
        QVERIFY2(third.start(), qPrintable(third.errorString()));
        QVERIFY(third.output().contains("Using existing database: "));

        // Another storage directory on the port in use.
        TestPeer fourth;
        // Set up by hand because the port must be the one the third server holds, not a free one
        // chosen by the peer.
        fourth.setProgram(
            QStringLiteral(SERVER_APP_PATH),
            {"--listen", QStringLiteral("127.0.0.1:%1").arg(third.port()), "--storage-dir", "{dir}/storage"});
        fourth.setEnvironment(environmentIn(fourth.folder()));
        // Here the error message serves as the ready line, so start() succeeds when the expected
        // failure is reported.
        fourth.setReadyLine(QRegularExpression("Cannot listen on "));
        fourth.setReadyTimeoutMs(ExitTimeoutMs);
        QVERIFY2(fourth.start(), qPrintable(fourth.errorString()));
        // Failing to listen gives a different code from the 1 of a locked database. The lock this
        // server took on its own storage must be gone, as the next check shows.
        QCOMPARE(fourth.waitForExit(ExitTimeoutMs), 255);
        QVERIFY(!QFileInfo::exists(fourth.folder() + "/storage/" + DatabaseFileName + ".lock"));
        QCOMPARE(third.stop(), 0);
    }

    void administratorCommands()
    {
        const QString password = QStringLiteral("Boss-Pass-1");
        TlsServer first;
        QVERIFY2(first.start({"--create-admin", "--username", "boss", "--password", password}),
                 qPrintable(first.errorString()));
        // Read while the server runs, since the entry disappears with the process. Any local user
        // may be able to see these arguments. Finding "boss" proves that real arguments were read,
        // so the missing password means it was removed and not that the read came back empty.
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(first.peer().processId()));
        QVERIFY(cmdline.open(QIODevice::ReadOnly));
        const QByteArray commandLine = cmdline.readAll();
        QVERIFY(commandLine.contains("boss") && !commandLine.contains(password.toLatin1()));
        QVERIFY2(first.logsIn("boss", password), qPrintable(first.errorString()));
        QCOMPARE(first.stop(), 0);
        QVERIFY(first.peer().output().contains("Admin account created. Username: boss"));
        const QString storage = first.storage();
        {
            // The block ends before the second server starts on this storage, which releases the
            // database in time.
            StoredData stored(storage);
            const UserList users = stored.engine()->userEngine()->selectAllUsers();
            // Creating an administrator on a new storage takes the place of the usual initial
            // accounts. That is also why there must be no passwords file below.
            QCOMPARE(users.size(), 1);
            QCOMPARE(users[0].userName(), QStringLiteral("boss"));
            QCOMPARE(users[0].properties().nickname(), QStringLiteral("Administrator boss"));
            QVERIFY(users[0].isAdmin());
            QVERIFY(!PasswordHash::needsUpgrade(users[0].passwordHash()));
        }
        QVERIFY(!QFileInfo::exists(storage + '/' + PasswordsFileName));

        // Once more: the name is taken, the server serves all the same and
        // the first password stays.
        TlsServer second;
        // Also covers the other ways to write options: a single dash, and the value attached with
        // an equals sign.
        QVERIFY2(second.start({"-create-admin", "-username", "boss", "-password=Other-Pass-1"}, storage),
                 qPrintable(second.errorString()));
        QVERIFY2(second.peer().output().contains("already taken"), second.peer().output().constData());
        QVERIFY2(second.logsIn("boss", password), qPrintable(second.errorString()));
        QVERIFY2(second.isRefused("boss", "Other-Pass-1", LoginResponseStatus::InvalidPasswordError),
                 qPrintable(second.errorString()));
        QCOMPARE(second.stop(), 0);

        TlsServer third;
        QVERIFY2(third.start({"--change-password", "--username", "boss", "--password=New-Pass-2"}, storage),
                 qPrintable(third.errorString()));
        QFile thirdCmdline(QStringLiteral("/proc/%1/cmdline").arg(third.peer().processId()));
        QVERIFY(thirdCmdline.open(QIODevice::ReadOnly));
        // The password was passed in the attached form this time, so hiding it has to work there
        // as well.
        QVERIFY(!thirdCmdline.readAll().contains("New-Pass-2"));
        QVERIFY(third.peer().output().contains("Successfully updated password of user: boss"));
        QVERIFY2(third.logsIn("boss", "New-Pass-2"), qPrintable(third.errorString()));
        QVERIFY2(third.isRefused("boss", password, LoginResponseStatus::InvalidPasswordError),
                 qPrintable(third.errorString()));
        QCOMPARE(third.stop(), 0);
        StoredData stored(storage);
        // A password change must not touch the rest of the user's properties.
        QCOMPARE(stored.engine()->userEngine()->findUserByUserName("boss").properties().nickname(),
                 QStringLiteral("Administrator boss"));
    }

    // A storage failure during an administrator command or the initial
    // accounts ends the start, and what they wrote before it is undone.
    void storageFailureDuringStartEndsIt_data()
    {
        QTest::addColumn<QString>("refusedUser");
        QTest::addColumn<QStringList>("arguments");
        // The first column names the user whose insertion will fail, the second the arguments that
        // make the server create that user during its start.
        QTest::newRow("create-admin") << "boss"
                                      << QStringList {"--create-admin", "--username", "boss", "--password",
                                                      "Boss-Pass-1"};
        QTest::newRow("initial accounts") << "alice" << QStringList();
    }
    void storageFailureDuringStartEndsIt()
    {
        QFETCH(QString, refusedUser);
        QFETCH(QStringList, arguments);
        QTemporaryDir folder;
        const QString storage = folder.filePath("storage");
        const QString database = storage + QLatin1Char('/') + QLatin1String(DatabaseFileName);
        {
            // Creates the database with its tables and closes it again, so that there is a USER
            // table for the trigger to attach to.
            StoredData stored(storage);
            QVERIFY(stored.engine() != nullptr);
        }
        {
            // A separately named connection, so that it cannot replace one already in use. The
            // block destroys both the connection object and the query before removeDatabase(),
            // which Qt requires; otherwise it warns that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "trigger");
            db.setDatabaseName(database);
            QVERIFY(db.open());
            QSqlQuery query(db);
            // The database itself refuses this one user, so the failure comes from an ordinary
            // insert deep inside the start, after other rows may already have been written.
            QVERIFY2(query.exec(QStringLiteral("CREATE TRIGGER refuse_user BEFORE INSERT ON USER WHEN NEW.USER_NAME "
                                               "= '%1' BEGIN SELECT RAISE(ABORT, 'refused by test'); END")
                                    .arg(refusedUser)),
                     qPrintable(query.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase("trigger");
        // Port 0 is enough because the program must end before it listens, which the check for the
        // missing bound message confirms.
        const ProgramRun run =
            runProgram(QStringList {"--listen", "127.0.0.1:0", "--storage-dir", storage} + arguments, folder.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.output.contains("CRITICAL") && run.output.contains("StorageException at"), qPrintable(run.output));
        QVERIFY(!run.output.contains("Successfully bound to"));
        QVERIFY(!QFileInfo::exists(database + ".lock"));
        StoredData stored(storage);
        // Accounts and rooms written before the refused user must be gone too. The trigger is
        // still in the file but acts only on inserts, so it does not affect this reading.
        QVERIFY(stored.engine()->userEngine()->selectAllUsers().isEmpty());
        QVERIFY(stored.engine()->roomEngine()->selectAllRooms().isEmpty());
    }

    void mainBodyReturnsLoopCodeOrOne()
    {
        QCOMPARE(TolvarServerApp::runEventLoop([] { return 7; }), 7);
        // The return type is written out because a body that only throws would otherwise be
        // deduced as void. The exception must become exit code 1 and not leave the function.
        QCOMPARE(TolvarServerApp::runEventLoop([]() -> int { throw std::runtime_error("loop failed"); }), 1);
    }

    void caBundleResourceHoldsTheSource()
    {
        const QList<QSslCertificate> built = CaCertificateLoader::createCaCertificatesFromApplicationBundle();
        // Three counts are compared: what the loader built, what the embedded resource holds and
        // what the source file on disk holds. A shortened or outdated resource, or certificates
        // dropped while loading, makes them differ.
        QFile resource(":/vudov_network_impl/ca_certificates_bundle.crt");
        QVERIFY(resource.open(QIODevice::ReadOnly));
        const QList<QSslCertificate> inResource = QSslCertificate::fromData(resource.readAll(), QSsl::Pem);
        QCOMPARE(inResource.size(), QSslCertificate::fromPath(TOLVAR_CA_BUNDLE_SOURCE, QSsl::Pem).size());
        QCOMPARE(built.size(), inResource.size());
        // Three empty lists would also be equal, so this is what rules out a bundle that is
        // missing altogether.
        QVERIFY(!built.isEmpty());
    }
};

// The class uses Q_OBJECT inside a .cpp file, so its moc output has to be included below, after
// the full class definition.
TOLVAR_TEST_CLASS(ServerProgramTest)
#include "tst_server_program.moc"
