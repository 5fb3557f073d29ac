/*
 * Runs the control executor in this process against a ControlServerPeer over real TLS and checks
 * what reaches the peer, what is logged and what is stored. A typical test creates the peer,
 * starts an executor for the peer's address and calls roundTrip() to be sure the link is up. It
 * then sends something, calls roundTrip() again as a barrier and looks at the results. init()
 * opens the engine and cleanup() closes it around each test row.
 */
#include "control_server_peer.h"
#include "engine/user_engine.h"
#include "engine_testing/engine_test_util.h"
#include "persistent_data_entities/password_hash.h"
#include "test_support/log_capture.h"
#include "test_support/test_peer.h"
#include "test_support/test_registry.h"
#include "tolvar_server_control/create_or_update_admin_account_command.h"
#include "tolvar_server_control/impl/client_connection.h"
#include "tolvar_server_control/impl/tolvar_server_control_executor_impl.h"
#include "tolvar_server_control/ping_request.h"
#include "tolvar_server_control/ping_response.h"
#include "tolvar_server_control/server_error_event.h"
#include "tolvar_server_control/server_initial_info_request.h"
#include "tolvar_server_control/server_initial_info_response.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QStringList>
#include <QTest>

#include <memory>

using namespace tolvar_server_control_protocol;
using tolvar_server_control_executor_impl::ClientConnection;
using tolvar_server_control_executor_impl::TolvarServerControlExecutorImpl;
using tolvar_server_control_test::ControlServerPeer;
using tolvar_server_control_test::MessagePointer;

namespace {

// The upper limit of one wait, not a delay: a wait ends as soon as its condition holds.
constexpr int WaitMs = 10000;
// The address the executor reports as its own in the initial info answer; the tests open nothing
// on it.
const HostPort kServerHostPort(QStringLiteral("127.0.0.1"), 4242);

int linesOf(const test_support::LogCapture &log, const QString &text, QtMsgType level)
{
    return engine_test::linesAt(log, level, text);
}

// The same framing as ControlServerPeer::send(), kept separate so that a test can join, cut or
// damage the bytes before sendRaw().
QByteArray frame(const NetworkMessage &message)
{
    return DataFrame(message.toByteArray()).toByteArray();
}

} // namespace

class ControlLinkTest : public QObject {
    Q_OBJECT

private:
    engine_test::EngineFixture m_engine {engine_test::sqliteStorage};

    // Trusts the test CA and reconnects after 10 to 50 ms.
    static TolvarServerControlSettings settings()
    {
        TolvarServerControlSettings settings;
        settings.controlServerCertificate = test_support::TestCa::instance().caCertificatePath();
        settings.reconnectDelayStepMs = 10;
        return settings;
    }
    std::unique_ptr<TolvarServerControlExecutorImpl> link(const HostPort &controlServer,
                                                          const TolvarServerControlSettings &settings)
    {
        // The cast gives the tests connection() and sendPingRequestToServer(). The returned
        // pointer owns the executor, so as a local of the test it is destroyed before cleanup()
        // closes the engine it was given.
        return std::unique_ptr<TolvarServerControlExecutorImpl>(static_cast<TolvarServerControlExecutorImpl *>(
            TolvarServerControlExecutor::create(m_engine.engine(), controlServer, kServerHostPort, settings, nullptr)));
    }
    // Asks for the initial info and waits for the answer: everything the
    // peer sent before has been handled then.
    static bool roundTrip(ControlServerPeer &peer, qint32 requestId)
    {
        // The peer can send only once a client is there. After a drop newest() is still the old
        // socket until the link has come back, so a test that cuts the link has to wait for the
        // new connection before calling this.
        if (!QTest::qWaitFor([&] { return peer.newest() != nullptr && peer.newest()->isEncrypted(); }, WaitMs))
            return false;
        peer.send(ServerInitialInfoRequest(requestId));
        return QTest::qWaitFor(
            [&] {
                for (const MessagePointer &message : peer.messagesOf(NetworkMessageType::ServerInitialInfoResponse)) {
                    // Answers are matched by id over the whole message list, so each call within a
                    // test needs an id not used before. With a second 1, the earlier answer would
                    // end the wait at once and nothing would be synchronised.
                    if (static_cast<const ServerInitialInfoResponse &>(*message).requestId() == requestId)
                        return true;
                }
                return false;
            },
            WaitMs);
    }
    UserEngine *users() const { return m_engine.engine()->userEngine(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(test_support::TestCa::instance().isValid(),
                 qPrintable(test_support::TestCa::instance().errorString()));
    }
    void init() { QVERIFY(m_engine.open()); }
    void cleanup() { m_engine.close(); }

    void pings_data()
    {
        QTest::addColumn<int>("pingIntervalMs");
        QTest::addColumn<int>("pings");
        // The timer cannot fire within the wait: the ping came with the connection.
        QTest::newRow("on connect") << TolvarServerControlSettings::DefaultPingIntervalMs << 1;
        // One ping comes with the connection and three from the timer, so this takes about 90 ms.
        QTest::newRow("each interval") << 30 << 4;
    }
    void pings()
    {
        QFETCH(int, pingIntervalMs);
        QFETCH(int, pings);
        ControlServerPeer peer;
        TolvarServerControlSettings shortened = settings();
        shortened.pingIntervalMs = pingIntervalMs;
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const auto executor = link(peer.hostPort(), shortened);
        executor->start();
        // At least, not exactly: the short timer may fire again before the condition is looked at.
        QTRY_VERIFY_WITH_TIMEOUT(peer.messagesOf(NetworkMessageType::PingRequest).size() >= pings, WaitMs);
        QCOMPARE(peer.encryptedCount(), 1);
        // Request ids start at 1 or above, so 0 lets the first ping pass. After that the ids must
        // rise, but gaps are allowed.
        qint32 previousId = 0;
        for (const MessagePointer &message : peer.messagesOf(NetworkMessageType::PingRequest)) {
            const auto &ping = static_cast<const PingRequest &>(*message);
            QCOMPARE(ping.processId(), QCoreApplication::applicationPid());
            QVERIFY(ping.clientTimestampUtcMillis() >= before);
            QVERIFY(ping.clientTimestampUtcMillis() <= QDateTime::currentMSecsSinceEpoch());
            QVERIFY(ping.requestId() > previousId);
            previousId = ping.requestId();
        }
    }

    // The ids of pings that could not go out are spent all the same.
    void pingsWhileDownTakeIds()
    {
        const quint16 port = test_support::TestPeer::freePort();
        test_support::LogCapture log;
        const auto executor = link(HostPort(QStringLiteral("127.0.0.1"), port), settings());
        executor->start();
        // This call takes an id itself. If it is 10, the three lost pings use 11 to 13 and the
        // ping sent on connect has 14, which is before + 4.
        const qint32 before = nextRequestId();
        // The event loop has not run since start(), so the socket exists but cannot be connected
        // yet.
        for (int i = 0; i < 3; ++i)
            executor->sendPingRequestToServer();
        QCOMPARE(linesOf(log, QStringLiteral("m_socket is not connected"), QtCriticalMsg), 3);
        // The peer takes the port only after an attempt has failed, so the ping below has to come
        // over a retried connection.
        QTRY_VERIFY_WITH_TIMEOUT(linesOf(log, QStringLiteral("Next connection attempt"), QtDebugMsg) >= 1, WaitMs);

        ControlServerPeer peer(port);
        QVERIFY(peer.isListening());
        QTRY_VERIFY_WITH_TIMEOUT(!peer.messages().isEmpty(), WaitMs);
        const MessagePointer first = peer.messages().first();
        QCOMPARE(first->type().value(), qint16(NetworkMessageType::PingRequest));
        QCOMPARE(static_cast<const PingRequest &>(*first).requestId(), before + 4);
    }

    void initialInfo()
    {
        ControlServerPeer peer;
        const auto executor = link(peer.hostPort(), settings());
        executor->start();
        QVERIFY(roundTrip(peer, 42));
        const QList<MessagePointer> answers = peer.messagesOf(NetworkMessageType::ServerInitialInfoResponse);
        QCOMPARE(answers.size(), 1);
        // The answer carries this process's id and directory, and kServerHostPort rather than the
        // peer's address. Comparing the text covers these fields and the request id together.
        QCOMPARE(answers.first()->toString(),
                 ServerInitialInfoResponse(42, QCoreApplication::applicationPid(), QDir::currentPath(),
                                           QStringLiteral("127.0.0.1"), 4242)
                     .toString());
    }

    void adminAccount_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("isAdmin");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<qint64>("storedUtcMillis");
        QTest::addColumn<QString>("hash");
        QTest::addColumn<qint64>("commandUtcMillis");
        QTest::addColumn<QString>("outcome");
        const QString newHash = User::passwordHashFromPassword(QStringLiteral("new-pw"));
        const QString boss = QStringLiteral("boss");
        QTest::newRow("new name") << false << false << boss << qint64(0) << newHash << qint64(5) << "created";
        // Hex digits in upper case are accepted too, and the stored hash must still let new-pw in.
        QTest::newRow("new name, upper-case hash")
            << false << false << boss << qint64(0) << newHash.toUpper() << qint64(5) << "created";
        // Only a strictly newer command wins: against a stored time of 100, the times 100 and 99
        // change nothing and 101 replaces.
        QTest::newRow("equal time") << true << true << boss << qint64(100) << newHash << qint64(100) << "unchanged";
        QTest::newRow("older") << true << true << boss << qint64(100) << newHash << qint64(99) << "unchanged";
        QTest::newRow("newer by 1") << true << true << boss << qint64(100) << newHash << qint64(101) << "replaced";
        // The account is matched by its name alone. Its password is replaced, but the command does
        // not make it an administrator.
        QTest::newRow("not an administrator")
            << true << false << boss << qint64(100) << newHash << qint64(101) << "replaced";
        // The initial account of a fresh server in cloud mode has time 0.
        QTest::newRow("initial cloud account")
            << true << true << QStringLiteral("admin") << qint64(0) << newHash << qint64(1700000000000) << "replaced";
        // A hash that is not in normal form is refused whether or not the account exists. In the
        // next row 39 digits are one short, and the newer time 101 does not help.
        QTest::newRow("clear text, new name")
            << false << false << boss << qint64(0) << QStringLiteral("new-pw but not hashed") << qint64(5) << "refused";
        QTest::newRow("39 digits, newer")
            << true << true << boss << qint64(100) << newHash.left(39) << qint64(101) << "refused";
    }

    // The stored form is always derived from the normal form, so the
    // password itself logs in; the hash never reaches a log line.
    void adminAccount()
    {
        QFETCH(bool, exists);
        QFETCH(bool, isAdmin);
        QFETCH(QString, userName);
        QFETCH(qint64, storedUtcMillis);
        QFETCH(QString, hash);
        QFETCH(qint64, commandUtcMillis);
        QFETCH(QString, outcome);
        // Stays a default-constructed user when the row has no account. A refused command for a
        // new name must then leave a lookup result that equals it.
        User stored;
        if (exists) {
            UserProperties properties;
            properties.setNickname(QStringLiteral("Kept"));
            // The last two arguments are the creation time and the time of the last change; the 7
            // is there to show that a replacement keeps the creation time.
            stored = User(users()->nextUserId(), userName,
                          PasswordHash::make(User::passwordHashFromPassword(QStringLiteral("old-pw")), 1000),
                          UserStatus::Active, isAdmin, properties, 7, storedUtcMillis);
            users()->createUser(stored);
        }
        ControlServerPeer peer;
        const auto executor = link(peer.hostPort(), settings());
        executor->start();
        // Brings the link up before the log capture below starts, so that lines about connecting
        // stay out of the counts.
        QVERIFY(roundTrip(peer, 1));

        test_support::LogCapture log;
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        peer.send(CreateOrUpdateAdminAccountCommand(userName, hash, commandUtcMillis));
        // Messages are handled in the order sent, so the answer to 2 means that the command is
        // done and the store can be read.
        QVERIFY(roundTrip(peer, 2));
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        const User actual = users()->findUserByUserName(userName);

        if (outcome == "created") {
            QVERIFY(!actual.isNull());
            QVERIFY(actual.createdUtcMillis() >= before && actual.createdUtcMillis() <= after);
            UserProperties properties;
            properties.setNickname(QStringLiteral("Administrator"));
            // Both times are the moment of creation, not the command's time of 5. The expected
            // user has an empty hash because the text form does not show it; the hash is checked
            // separately below.
            QCOMPARE(actual.toString(), User(actual.userId(), userName, QString(), UserStatus::Active, true, properties,
                                             actual.createdUtcMillis(), actual.createdUtcMillis())
                                            .toString());
            QCOMPARE(linesOf(log, QStringLiteral("Admin account created: User name: admin"), QtInfoMsg), 1);
        } else if (outcome == "replaced") {
            // Id, status, administrator flag, properties and creation time survive; the hash and
            // the time of the last change come from the command.
            QCOMPARE(actual.toString(), User(stored.userId(), userName, QString(), stored.status(), isAdmin,
                                             stored.properties(), 7, commandUtcMillis)
                                            .toString());
            QVERIFY(!PasswordHash::verify(QStringLiteral("old-pw"), actual.passwordHash()));
        } else {
            // Unchanged and refused both leave the store as it was. They differ in the log: a
            // command that is merely too old is no error and gets no critical line.
            QCOMPARE(actual.toString(), stored.toString());
            QCOMPARE(actual.passwordHash(), stored.passwordHash());
            QCOMPARE(linesOf(log, QStringLiteral("refused"), QtCriticalMsg), outcome == "refused" ? 1 : 0);
        }
        if (outcome == "created" || outcome == "replaced") {
            // The command's hash must not be stored as it came, since the stored form is derived
            // from it; the password has to verify against that derived form.
            QVERIFY(!PasswordHash::isNormalForm(actual.passwordHash()));
            QVERIFY(PasswordHash::verify(QStringLiteral("new-pw"), actual.passwordHash()));
        }
        QCOMPARE(linesOf(log, QStringLiteral("Admin account created"), QtInfoMsg), outcome == "created" ? 1 : 0);
        QVERIFY(!log.anyContains(hash));
        // In the upper-case row the hash could turn up in a log line in either spelling, so both
        // are searched for.
        QVERIFY(!log.anyContains(hash.toLower()));
        // Never answered.
        QCOMPARE(peer.messages().size(), peer.messagesOf(NetworkMessageType::PingRequest).size() + 2);
    }

    void otherMessages_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("level");
        // Types 10 and 13 are ones the executor itself sends, so they parse well but are
        // unexpected when they arrive here.
        QTest::newRow("ping request") << frame(PingRequest(1, 2, 3)) << "Unexpected NetworkMessageType: 10"
                                      << int(QtCriticalMsg);
        QTest::newRow("initial info response") << frame(ServerInitialInfoResponse(1, 2, "/", "h", 3))
                                               << "Unexpected NetworkMessageType: 13" << int(QtCriticalMsg);
        QTest::newRow("server error event")
            << frame(ServerErrorEvent(QStringLiteral("Quota exceeded"))) << "Quota exceeded" << int(QtWarningMsg);
        // The explicit length keeps the zero byte, at which a plain C string would end. The frame
        // itself is intact; its payload is type 7, which names no message.
        QTest::newRow("payload of no message") << DataFrame(QByteArray("\x07\x00", 2)).toByteArray()
                                               << "Cannot create Message from QByteArray" << int(QtCriticalMsg);
        QByteArray damaged = frame(PingResponse(1, 2));
        // Flips the lowest bit of the last byte. The frame keeps its size, so it is read as
        // complete and fails at the checksum.
        damaged[damaged.size() - 1] = char(damaged.at(damaged.size() - 1) ^ 1);
        QTest::newRow("damaged frame") << damaged << "Wrong checksum:" << int(QtCriticalMsg);
    }

    // Each is logged once and dropped; the link stays up and answers on.
    void otherMessages()
    {
        QFETCH(QByteArray, wire);
        QFETCH(QString, line);
        QFETCH(int, level);
        ControlServerPeer peer;
        const auto executor = link(peer.hostPort(), settings());
        executor->start();
        QVERIFY(roundTrip(peer, 1));
        test_support::LogCapture log;
        peer.sendRaw(wire);
        // A message the executor does expect. The count of unexpected types below would be one too
        // high if it were logged as well.
        peer.send(PingResponse(1, 2));
        QVERIFY(roundTrip(peer, 2));
        QCOMPARE(linesOf(log, line, QtMsgType(level)), 1);
        QCOMPARE(linesOf(log, QStringLiteral("Unexpected NetworkMessageType"), QtCriticalMsg),
                 line.startsWith(QStringLiteral("Unexpected")) ? 1 : 0);
        // Still the first connection: bad input must not make the link drop and reconnect.
        QCOMPARE(peer.connectionCount(), 1);
    }

    void framesInOneRead()
    {
        ControlServerPeer peer;
        const auto executor = link(peer.hostPort(), settings());
        executor->start();
        QVERIFY(roundTrip(peer, 1));
        const QByteArray third = frame(ServerInitialInfoRequest(4));
        // Two whole frames and the first 9 bytes of a third go out in one write. With the answer
        // to 1, three answers are due while the 9 bytes wait in the buffer.
        peer.sendRaw(frame(ServerInitialInfoRequest(2)) + frame(ServerInitialInfoRequest(3)) + third.left(9));
        QVERIFY(QTest::qWaitFor(
            [&] { return peer.messagesOf(NetworkMessageType::ServerInitialInfoResponse).size() == 3; }, WaitMs));
        // Sent only after the third answer, so the rest of the frame comes in a later read and has
        // to be joined to the buffered start.
        peer.sendRaw(third.mid(9));
        QVERIFY(QTest::qWaitFor(
            [&] { return peer.messagesOf(NetworkMessageType::ServerInitialInfoResponse).size() == 4; }, WaitMs));
        QList<qint32> ids;
        for (const MessagePointer &message : peer.messagesOf(NetworkMessageType::ServerInitialInfoResponse))
            ids << static_cast<const ServerInitialInfoResponse &>(*message).requestId();
        QCOMPARE(ids, (QList<qint32> {1, 2, 3, 4}));
    }

    void framing_data()
    {
        const QByteArray first = frame(ServerInitialInfoRequest(1));
        const QByteArray second = frame(ServerErrorEvent(QStringLiteral("second")));
        QByteArray tooLong = QByteArray(DataFrame::Signature, DataFrame::SignatureSize);
        // The length is little-endian: 01 00 80 00 is 0x00800001, or 8388609, one more than the
        // 8388608 allowed.
        tooLong += QByteArray::fromHex("01008000"
                                       "00000000"); // 8 MiB + 1
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<QList<QByteArray>>("payloads");
        QTest::addColumn<QByteArray>("rest");
        const QList<QByteArray> both {ServerInitialInfoRequest(1).toByteArray(),
                                      ServerErrorEvent(QStringLiteral("second")).toByteArray()};
        QTest::newRow("two frames") << first + second << both << QByteArray();
        // An incomplete frame yields no payload and stays in the buffer unchanged, ready for more
        // bytes to be appended.
        QTest::newRow("half a frame") << first.left(first.size() / 2) << QList<QByteArray>()
                                      << first.left(first.size() / 2);
        QTest::newRow("one and a half") << first + second.left(20) << both.mid(0, 1) << second.left(20);
        // The oversized frame has no body here. The reader must drop its header at once instead of
        // waiting for 8 MiB, and then find the good frame behind it.
        QTest::newRow("over 8 MiB, then a frame") << tooLong + second << both.mid(1) << QByteArray();
    }
    void framing()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(QList<QByteArray>, payloads);
        QFETCH(QByteArray, rest);
        const test_support::LogCapture log;
        // Whole frames are taken off the front of the buffer and what remains is left in it, so
        // both the result and the buffer are checked. No connection is needed for this.
        QCOMPARE(ClientConnection::takePayloads(&buffer), payloads);
        QCOMPARE(buffer.toHex(), rest.toHex());
    }

    // An error and the disconnect after it are one outage: one attempt.
    void errorAndDisconnectReconnectOnce()
    {
        ControlServerPeer peer;
        const auto executor = link(peer.hostPort(), settings());
        executor->start();
        QVERIFY(roundTrip(peer, 1));
        test_support::LogCapture log;
        // Cutting the connection from the peer's side makes the client socket report an error and
        // then a disconnect, each of which could start a reconnect.
        peer.newest()->abort();
        // Waits for the second handshake, because until then newest() is the aborted socket and
        // roundTrip() would have nothing to talk to.
        QTRY_VERIFY_WITH_TIMEOUT(peer.encryptedCount() == 2, WaitMs);
        QVERIFY(roundTrip(peer, 2));
        QCOMPARE(linesOf(log, QStringLiteral("Socket Error:"), QtDebugMsg), 1);
        QCOMPARE(linesOf(log, QStringLiteral("Socket disconnected."), QtDebugMsg), 1);
        // Both events are logged, but they may schedule only one attempt; two would also show up
        // as a third connection below.
        QCOMPARE(linesOf(log, QStringLiteral("Next connection attempt will occur in ~"), QtDebugMsg), 1);
        QCOMPARE(peer.connectionCount(), 2);
    }

    void untrustedCertificate_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<int>("notes");
        QTest::newRow("another CA") << test_support::TestCa::instance().otherCaCertificatePath() << 0;
        QTest::newRow("no certificate set") << QString() << 1;
    }
    // Refused, never ignored, and tried again; nothing reaches the peer. No
    // certificate set is an optional setting left out: a note, no warning.
    void untrustedCertificate()
    {
        QFETCH(QString, certificate);
        QFETCH(int, notes);
        ControlServerPeer peer;
        test_support::LogCapture log;
        TolvarServerControlSettings untrusting = settings();
        untrusting.controlServerCertificate = certificate;
        const auto executor = link(peer.hostPort(), untrusting);
        executor->start();
        // The peer accepts the TCP connection before the client rejects the certificate, so
        // connections add up while encryptedCount() stays 0. Three of them mean at least two
        // retries.
        QTRY_VERIFY_WITH_TIMEOUT(peer.connectionCount() >= 3, WaitMs);
        QCOMPARE(peer.encryptedCount(), 0);
        QCOMPARE(peer.messages().size(), 0);
        // The handshake of the third connection may still be running at this point, so only two
        // errors are certain.
        QVERIFY(linesOf(log, QStringLiteral("Socket SSL errors: {QSslError[error=UnableToGetLocalIssuerCertificate"),
                        QtDebugMsg)
                >= 2);
        // The log capture began before the executor was built and several attempts have run, so a
        // count of 1 means the note is not repeated for each attempt.
        QCOMPARE(linesOf(log, QStringLiteral("controlServerCertificate is not set"), QtInfoMsg), notes);
        QCOMPARE(linesOf(log, QStringLiteral("controlServerCertificate is not set"), QtWarningMsg), 0);
    }

    // Port 0 parses but is no address to connect to.
    void invalidAddress()
    {
        test_support::LogCapture log;
        const HostPort controlServer = HostPort::fromString(QStringLiteral("127.0.0.1:0"));
        QVERIFY(!controlServer.isNull());
        const auto executor = link(controlServer, settings());
        executor->start();
        // start() rejects the address right away, so the line is there without running the event
        // loop.
        QCOMPARE(linesOf(log, "Wrong params provided: m_serverHostPort=" + controlServer.toString(), QtCriticalMsg), 1);
        QVERIFY(executor->connection()->socket() == nullptr);
        // With no socket at all the ping is logged and dropped, with a different line from the one
        // for a socket that is not connected.
        executor->sendPingRequestToServer();
        QCOMPARE(linesOf(log, QStringLiteral("m_socket is nullptr"), QtCriticalMsg), 1);
        QCOMPARE(linesOf(log, QStringLiteral("Next connection attempt"), QtDebugMsg), 0);
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file.
TOLVAR_TEST_CLASS(ControlLinkTest)
#include "tst_control_link.moc"
