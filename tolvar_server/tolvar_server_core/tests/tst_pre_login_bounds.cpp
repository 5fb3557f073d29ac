#include "server_core_testing/server_fixture.h"

#include "engine_testing/engine_test_util.h"

#include "client_server_protocol/init_connection_request.h"
#include "client_server_protocol/init_connection_response.h"
#include "client_server_protocol/login_request.h"
#include "client_server_protocol/login_response.h"
#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/server_error_event.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/pre_login_connection_limiter.h"
#include "vudov_core/data_frame.h"

#include <QHostAddress>
#include <QTest>

#include <utility>
#include <vector>

using namespace client_server_protocol;
using tolvar_server_core_test::ServerFixture;

namespace {

QByteArray frameOf(const NetworkMessage &message)
{
    return DataFrame(message.toByteArray()).toByteArray();
}

// A ServerErrorEvent's payload: type (2), tag (1), length (4), text.
constexpr int EventPayloadOverhead = 7;

const PingRequest ping(3, 1700000000000, 0);

} // namespace

// What a connection that has not logged in may hold: a place under the caps,
// frames up to the pre-login limit, and time up to the login deadline.
class PreLoginBoundsTest : public QObject {
    Q_OBJECT

private slots:
    void limiterCountsAndLogsRefusals()
    {
        const qint64 intervalMs = 200;
        PreLoginConnectionLimiter limiter(nullptr, intervalMs);
        limiter.setMaxPerPeerAddress(2);
        limiter.setMaxTotal(3);
        const QHostAddress a(QStringLiteral("10.0.0.1"));
        const QHostAddress b(QStringLiteral("10.0.0.2"));
        test_support::LogCapture capture;
        std::vector<PreLoginConnectionLimiter::Slot> held;
        held.push_back(limiter.admit(a));
        held.push_back(limiter.admit(a));
        QVERIFY(!limiter.admit(a).isHeld());
        held.push_back(limiter.admit(b));
        QVERIFY(!limiter.admit(b).isHeld());
        QVERIFY(!limiter.admit(QHostAddress(QStringLiteral("10.0.0.3"))).isHeld());
        for (const PreLoginConnectionLimiter::Slot &slot : held)
            QVERIFY(slot.isHeld());
        QCOMPARE(limiter.count(), 3);
        QCOMPARE(limiter.countOf(a), 2);
        QCOMPARE(limiter.refusedCount(), qint64(3));

        // The first refusal is told at once, the others after the interval.
        const QString line = QStringLiteral("Refused %1 new connections: too many have not logged in (at most 2 "
                                            "from one address and 3 in all).");
        QCOMPARE(capture.matching(QStringLiteral("Refused ")).size(), 1);
        QCOMPARE(capture.matching(QStringLiteral("Refused ")).first().message, line.arg(1));
        QTRY_COMPARE(capture.matching(QStringLiteral("Refused ")).size(), 2);
        QCOMPARE(capture.matching(QStringLiteral("Refused ")).last().message, line.arg(2));

        // A moved slot holds one place; a released one makes room.
        PreLoginConnectionLimiter::Slot moved = std::move(held[0]);
        QVERIFY(!held[0].isHeld());
        QCOMPARE(limiter.count(), 3);
        moved.release();
        moved.release();
        QCOMPARE(limiter.countOf(a), 1);
        held.push_back(limiter.admit(a));
        QVERIFY(held.back().isHeld());
        held.clear();
        QCOMPARE(limiter.count(), 0);
        // A quiet interval adds no line.
        QTest::qWait(int(3 * intervalMs));
        QCOMPARE(capture.matching(QStringLiteral("Refused ")).size(), 2);
    }

    void capsCloseNewConnectionsAtAccept_data()
    {
        QTest::addColumn<int>("perAddress");
        QTest::addColumn<int>("total");
        QTest::newRow("per peer address") << 2 << 100;
        QTest::newRow("in all") << 100 << 2;
    }
    void capsCloseNewConnectionsAtAccept()
    {
        QFETCH(int, perAddress);
        QFETCH(int, total);
        engine_test::EngineFixture engine(engine_test::sqliteStorage);
        QVERIFY(engine.open());
        ServerFixture fixture(TcpSocketWorker::DefaultPingTimeoutMs, engine.engine());
        PreLoginConnectionLimiter *limiter = fixture.server()->preLoginConnectionLimiter();
        limiter->setMaxPerPeerAddress(perAddress);
        limiter->setMaxTotal(total);
        Connection *first = nullptr;
        auto a = fixture.connectClientThroughServer(frameOf(ping), &first);
        QVERIFY(a);
        auto b = fixture.connectClientThroughServer(frameOf(ping));
        QVERIFY(b);
        QCOMPARE(limiter->count(), 2);

        test_support::LogCapture capture;
        LoopbackProtocolClient refused;
        refused.connectToHostEncrypted(QStringLiteral("127.0.0.1"), fixture.port(),
                                       {test_support::TestCa::instance().caCertificate()});
        QVERIFY(!refused.waitForConnected());
        QCOMPARE(refused.socket()->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(fixture.connections().size(), 2);
        QCOMPARE(limiter->refusedCount(), qint64(1));
        QCOMPARE(capture.matching(QStringLiteral("Refused 1 new connections")).size(), 1);

        // A login gives the place back, and so does an end.
        QVERIFY(tolvar_server_core_test::markLoggedIn(first));
        QCOMPARE(limiter->count(), 1);
        auto c = fixture.connectClientThroughServer(frameOf(ping));
        QVERIFY(c);
        QCOMPARE(limiter->count(), 2);
        b->disconnectFromHost();
        QTRY_COMPARE(limiter->count(), 1);
        QVERIFY(a->isConnected() && c->isConnected());
    }

    void loginDeadlineClosesWhatHasNotLoggedIn()
    {
        const qint64 deadlineMs = 300;
        ServerFixture fixture;
        fixture.server()->connectionPool()->setLoginDeadlineMs(deadlineMs);
        test_support::LogCapture capture;
        Connection *loggedInConnection = nullptr;
        auto loggedIn = fixture.connectClient(&loggedInConnection);
        auto silent = fixture.connectClient();
        QVERIFY(loggedIn && silent);
        QVERIFY(tolvar_server_core_test::markLoggedIn(loggedInConnection));
        // Talking does not stand in for a login.
        silent->send(ping);
        QVERIFY(silent->waitForDisconnected());
        QCOMPARE(capture.matching(QStringLiteral("No login within")).size(), 1);
        QCOMPARE(capture.matching(QStringLiteral("No login within")).first().message,
                 QStringLiteral("No login within 300 ms; closing the connection."));
        QTest::qWait(int(deadlineMs));
        QVERIFY(loggedIn->isConnected());
        QTRY_COMPARE(fixture.server()->connectionPool()->connectionCount(), 1);
        QCOMPARE(capture.matching(QStringLiteral("No login within")).size(), 1);
    }

    void preLoginFrameLimit_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<int>("payloadSize");
        QTest::addColumn<bool>("headerOnly");
        QTest::addColumn<bool>("served");
        QTest::newRow("64 KiB before login") << false << 65536 << false << true;
        QTest::newRow("64 KiB + 1 before login") << false << 65537 << false << false;
        // Refused by its header, before the rest comes.
        QTest::newRow("8 MiB header before login") << false << 8388608 << true << false;
        QTest::newRow("9 MiB header before login") << false << 9437184 << true << false;
        QTest::newRow("8 MiB after login") << true << 8388608 << false << true;
    }
    void preLoginFrameLimit()
    {
        QFETCH(bool, loggedIn);
        QFETCH(int, payloadSize);
        QFETCH(bool, headerOnly);
        QFETCH(bool, served);
        ServerFixture fixture;
        Connection *connection = nullptr;
        auto client = fixture.connectClient(&connection);
        QVERIFY(client);
        if (loggedIn)
            QVERIFY(tolvar_server_core_test::markLoggedIn(connection));
        test_support::LogCapture capture;
        // A small frame ahead of it, in the same write.
        const ServerErrorEvent event(QString(payloadSize - EventPayloadOverhead, QLatin1Char('f')));
        const QByteArray frame =
            headerOnly ? DataFrame(QByteArray(payloadSize, 'f')).toByteArray().left(100) : frameOf(event);
        client->sendRaw(frameOf(ping) + frame);
        const QString refusal = QStringLiteral("Refused a frame of %1 bytes before login (the limit is 65536 bytes); "
                                               "closing the connection.")
                                    .arg(payloadSize);
        if (served) {
            QTRY_COMPARE_WITH_TIMEOUT(fixture.received().size(), 2, 30000);
            QCOMPARE(fixture.received().last().message->toString(), event.toString());
            QVERIFY(client->isConnected());
            QVERIFY(capture.matching(QStringLiteral("Refused a frame")).isEmpty());
            return;
        }
        QVERIFY(client->waitForDisconnected(30000));
        QCOMPARE(capture.matching(QStringLiteral("Refused a frame")).size(), 1);
        QCOMPARE(capture.matching(QStringLiteral("Refused a frame")).first().message, refusal);
        // The ping ahead of it is passed on only when it came in a read of
        // its own.
        QVERIFY(fixture.received().size() <= 1);
        QTRY_COMPARE(fixture.server()->connectionPool()->connectionCount(), 0);
    }

    // Frames pipelined behind a connection set-up or a login wait for its
    // answer, and are then judged by the limit it left: a full frame behind
    // a join that bound the connection is served.
    void framesBehindAJoinWaitForItsAnswer_data()
    {
        QTest::addColumn<bool>("isLogin");
        QTest::addColumn<bool>("binds");
        QTest::newRow("join that binds") << false << true;
        QTest::newRow("login that binds") << true << true;
        QTest::newRow("join refused") << false << false;
    }
    void framesBehindAJoinWaitForItsAnswer()
    {
        QFETCH(bool, isLogin);
        QFETCH(bool, binds);
        ServerFixture fixture;
        // As the handlers answer: the binding first, then the reply.
        fixture.setAnswer([binds](const NetworkMessage &message, Connection *connection) {
            if (message.type() == NetworkMessageType::InitConnectionRequest) {
                if (binds)
                    connection->setUserSessionId(QByteArrayLiteral("session"));
                connection->sendToClient(InitConnectionResponse(
                    1, binds ? InitConnectionResponse::Success : InitConnectionResponse::NoSuchUserSessionError));
            } else if (message.type() == NetworkMessageType::LoginRequest) {
                connection->setUserSessionId(QByteArrayLiteral("session"));
                connection->sendToClient(
                    LoginResponse(1, LoginResponseStatus::Success, QByteArrayLiteral("session"), 1, false));
            }
        });
        auto client = fixture.connectClient();
        QVERIFY(client);
        test_support::LogCapture capture;
        const QByteArray first = isLogin ? frameOf(LoginRequest(1, QStringLiteral("u1"), QStringLiteral("pw"),
                                                                ClientOsType::LinuxDesktop, QString(), true))
                                         : frameOf(InitConnectionRequest(1, QByteArrayLiteral("session")));
        const ServerErrorEvent large(QString(100000, QLatin1Char('f')));
        client->sendRaw(first + frameOf(large));
        if (!binds) {
            // Still the pre-login limit; the answer may be dropped with the connection.
            QVERIFY(client->waitForDisconnected());
            QVERIFY(client->messages().size() <= 1);
            QCOMPARE(capture.matching(QStringLiteral("Refused a frame of 100007 bytes before login")).size(), 1);
            QCOMPARE(fixture.received().size(), 1);
            return;
        }
        QTRY_COMPARE(fixture.received().size(), 2);
        QCOMPARE(fixture.received().last().message->toString(), large.toString());
        QCOMPARE(client->messages().size(), 1);
        QVERIFY(client->isConnected());
        QVERIFY(capture.matching(QStringLiteral("Refused a frame")).isEmpty());
    }
};

TOLVAR_TEST_CLASS(PreLoginBoundsTest)
#include "tst_pre_login_bounds.moc"
