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
#include "tolvar_server_core/login_queue.h"
#include "tolvar_server_core/peer_log_bounds.h"
#include "tolvar_server_core/pre_login_connection_limiter.h"
#include "vudov_core/data_frame.h"

#include <QHostAddress>
#include <QTest>

#include <map>
#include <memory>
#include <thread>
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
        limiter.setMaxPerPeerGroup(2);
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

    // A full cap closes the oldest connection of the busiest group that may
    // be closed, so that the newcomer gets in: one that has not logged in
    // and has no login in flight. An IPv6 /64 is one group. Only when none
    // may be closed is the newcomer refused.
    void limiterClosesTheOldestOfTheBusiestGroup()
    {
        PreLoginConnectionLimiter limiter(nullptr, 60000);
        limiter.setMaxPerPeerGroup(2);
        limiter.setMaxTotal(4);
        limiter.setMaxConnections(100);
        test_support::LogCapture capture;
        QStringList closed;
        std::map<QString, bool> busy;
        std::map<QString, PreLoginConnectionLimiter::Slot> held;
        const auto admit = [&](const QString &name, const QString &address) {
            PreLoginConnectionLimiter::Slot slot = limiter.admit(QHostAddress(address));
            if (!slot.isHeld())
                return false;
            slot.setClosing(
                &limiter, [&busy, name] { return !busy[name]; }, [&closed, name] { closed << name; });
            held[name] = std::move(slot);
            return true;
        };
        QVERIFY(admit("a1", "10.0.0.1") && admit("a2", "10.0.0.1"));
        // Its own group is full: its oldest goes.
        QVERIFY(admit("a3", "10.0.0.1"));
        QCOMPARE(closed, QStringList {"a1"});
        QVERIFY(!held["a1"].isHeld());
        QCOMPARE(limiter.countOf(QHostAddress(QStringLiteral("10.0.0.1"))), 2);
        QVERIFY(admit("b1", "2001:db8:1:2::1") && admit("b2", "2001:db8:1:2:ffff::9"));
        QCOMPARE(limiter.countOf(QHostAddress(QStringLiteral("2001:db8:1:2::77"))), 2);
        QCOMPARE(limiter.count(), 4);
        // All are full: of the busiest groups (two of two) one loses its
        // oldest; a login in flight keeps a2, so a3 goes.
        busy["a2"] = true;
        busy["b1"] = true;
        QVERIFY(admit("c1", "2001:db8:1:3::1"));
        QCOMPARE(closed.size(), 2);
        QVERIFY(closed.last() == QLatin1String("a3") || closed.last() == QLatin1String("b2"));
        QCOMPARE(limiter.count(), 4);
        // Nothing left that may go: refused, as before.
        busy["a3"] = busy["b2"] = busy["c1"] = true;
        QVERIFY(!admit("d1", "10.0.0.4"));
        QCOMPARE(limiter.refusedCount(), qint64(1));
        QCOMPARE(limiter.closedCount(), qint64(2));
        QCOMPARE(capture.matching(QStringLiteral("Closed ")).size(), 1);
        QCOMPARE(capture.matching(QStringLiteral("Closed ")).first().message,
                 QStringLiteral("Closed 1 connections that had not logged in, to admit new ones (at most 2 before "
                                "login from one peer address group, 4 before login in all and 100 connections in "
                                "all)."));

        // A login leaves the caps before login but counts among all
        // connections, and is never closed for a newcomer.
        for (auto &entry : held)
            entry.second.markLoggedIn();
        QCOMPARE(limiter.count(), 0);
        QCOMPARE(limiter.connectionCount(), 4);
        limiter.setMaxConnections(4);
        QVERIFY(!admit("e1", "10.0.0.5"));
        QCOMPARE(closed.size(), 2);
        held.clear();
        QCOMPARE(limiter.connectionCount(), 0);
        QVERIFY(admit("e2", "10.0.0.5"));
    }

    // The connections of every kind stay below the open-file limit, with a
    // reserve for what the process needs besides.
    void connectionCapLeavesAReserve_data()
    {
        QTest::addColumn<qint64>("openFileLimit");
        QTest::addColumn<int>("cap");
        QTest::newRow("unlimited") << qint64(-1) << -1;
        QTest::newRow("tiny") << qint64(100) << 1;
        QTest::newRow("300") << qint64(300) << 172;
        QTest::newRow("1024") << qint64(1024) << 896;
        QTest::newRow("20000") << qint64(20000) << 18000;
    }
    void connectionCapLeavesAReserve()
    {
        QFETCH(qint64, openFileLimit);
        QFETCH(int, cap);
        QCOMPARE(PreLoginConnectionLimiter::connectionCapFor(openFileLimit), cap);
    }

    // Through the server's road: a newcomer past a cap closes the oldest
    // connection that has not logged in and has no login in flight; one
    // with a login in flight stays. The caps count by address group.
    void capsCloseTheOldestForANewcomer_data()
    {
        QTest::addColumn<int>("perGroup");
        QTest::addColumn<int>("total");
        QTest::newRow("per peer address group") << 2 << 100;
        QTest::newRow("in all") << 100 << 2;
    }
    void capsCloseTheOldestForANewcomer()
    {
        QFETCH(int, perGroup);
        QFETCH(int, total);
        engine_test::EngineFixture engine(engine_test::sqliteStorage);
        QVERIFY(engine.open());
        ServerFixture fixture(TcpSocketWorker::DefaultPingTimeoutMs, engine.engine());
        PreLoginConnectionLimiter *limiter = fixture.server()->preLoginConnectionLimiter();
        limiter->setMaxPerPeerGroup(perGroup);
        limiter->setMaxTotal(total);
        Connection *first = nullptr;
        auto a = fixture.connectClientThroughServer(frameOf(ping), &first);
        QVERIFY(a);
        auto b = fixture.connectClientThroughServer(frameOf(ping));
        QVERIFY(b);
        QCOMPARE(limiter->count(), 2);

        test_support::LogCapture capture;
        auto c = fixture.connectClientThroughServer(frameOf(ping));
        QVERIFY(c);
        QVERIFY(a->waitForDisconnected());
        QVERIFY(b->isConnected());
        QCOMPARE(limiter->closedCount(), qint64(1));
        QCOMPARE(limiter->refusedCount(), qint64(0));
        QCOMPARE(capture.matching(QStringLiteral("Closed 1 connections")).size(), 1);
        QTRY_COMPARE(limiter->count(), 2);

        // A login in flight keeps b; c goes for the next one.
        Connection *connectionOfB = fixture.connections().at(1);
        LoginQueue::of(connectionOfB)->enqueue([] {});
        auto d = fixture.connectClientThroughServer(frameOf(ping));
        QVERIFY(d);
        QVERIFY(c->waitForDisconnected());
        QVERIFY(b->isConnected() && d->isConnected());
        LoginQueue::of(connectionOfB)->finish();

        // A login gives the place back, and so does an end.
        QVERIFY(tolvar_server_core_test::markLoggedIn(connectionOfB));
        QTRY_COMPARE(limiter->count(), 1);
        QCOMPARE(limiter->connectionCount(), 2);
        d->disconnectFromHost();
        QTRY_COMPARE(limiter->count(), 0);
        QTRY_COMPARE(limiter->connectionCount(), 1);
        QVERIFY(b->isConnected());
    }

    // Every group at its cap, all of them silent: a newcomer from a new
    // address gets in, and so does one from a full group.
    void everyGroupAtItsCapStillAdmitsNewcomers()
    {
        engine_test::EngineFixture engine(engine_test::sqliteStorage);
        QVERIFY(engine.open());
        ServerFixture fixture(TcpSocketWorker::DefaultPingTimeoutMs, engine.engine());
        PreLoginConnectionLimiter *limiter = fixture.server()->preLoginConnectionLimiter();
        const int groups = 4;
        const int perGroup = 3;
        limiter->setMaxPerPeerGroup(perGroup);
        limiter->setMaxTotal(groups * perGroup);
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        for (int group = 0; group < groups; ++group) {
            for (int i = 0; i < perGroup; ++i) {
                silent.push_back(std::make_unique<QTcpSocket>());
                QVERIFY(silent.back()->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + group))));
                silent.back()->connectToHost(QHostAddress::LocalHost, fixture.port());
                QVERIFY(silent.back()->waitForConnected());
            }
        }
        QTRY_COMPARE(limiter->count(), groups * perGroup);
        for (const QString &address : {QStringLiteral("127.0.0.30"), QStringLiteral("127.0.0.10")}) {
            const int before = fixture.connections().size();
            LoopbackProtocolClient newcomer;
            QVERIFY(newcomer.socket()->bind(QHostAddress(address)));
            newcomer.connectToHostEncrypted(QStringLiteral("127.0.0.1"), fixture.port(),
                                            {test_support::TestCa::instance().caCertificate()});
            QVERIFY(newcomer.waitForConnected());
            newcomer.sendRaw(frameOf(ping));
            QTRY_COMPARE(fixture.connections().size(), before + 1);
            QVERIFY(tolvar_server_core_test::markLoggedIn(fixture.connections().last()));
            QVERIFY(newcomer.isConnected());
        }
        QCOMPARE(limiter->refusedCount(), qint64(0));
        QCOMPARE(limiter->closedCount(), qint64(2));
        QCOMPARE(limiter->count(), groups * perGroup - 2);
    }

    // Lines a peer causes before login: the first few per peer address
    // group and kind, then one summary per interval, from any thread; an
    // idle group's bounds go.
    void peerLinesAreBoundPerGroup()
    {
        const qint64 intervalMs = 200;
        PeerLogBounds bounds(nullptr, 3, intervalMs);
        test_support::LogCapture capture;
        const QHostAddress a(QStringLiteral("2001:db8:1:2::1"));
        const QHostAddress sameGroup(QStringLiteral("2001:db8:1:2:ffff::2"));
        const QHostAddress b(QStringLiteral("10.0.0.2"));
        int admitted = 0;
        for (int i = 0; i < 5; ++i)
            admitted += bounds.admit(i % 2 == 0 ? a : sameGroup, PeerLogBounds::FailedTlsHandshake) ? 1 : 0;
        QCOMPARE(admitted, 3);
        QVERIFY(bounds.admit(a, PeerLogBounds::LoginOverflow));
        QVERIFY(bounds.admit(b, PeerLogBounds::FailedTlsHandshake));
        // From a worker's thread the line is written on this one, bounded.
        std::thread worker([b] {
            for (int i = 0; i < 5; ++i)
                PeerLogBounds::log(b, PeerLogBounds::PreLoginFrameRefusal, [] { qWarning() << "worker line"; });
        });
        worker.join();
        QTRY_COMPARE(capture.matching(QStringLiteral("worker line")).size(), 3);
        QTRY_COMPARE(capture.matching(QStringLiteral("more not logged")).size(), 2);
        QVERIFY(capture
                    .matching(QStringLiteral("Failed TLS handshakes from 2001:db8:1:2::/64: 2 more not logged "
                                             "within 200 ms"))
                    .size()
                == 1);
        QCOMPARE(capture.matching(QStringLiteral("Frames refused before login from 10.0.0.2: 2 more")).size(), 1);
        QCOMPARE(bounds.groupCount(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(bounds.groupCount(), 0, int(10 * intervalMs));
        QCOMPARE(capture.matching(QStringLiteral("more not logged")).size(), 2);
        // A group back after its bounds went starts afresh.
        QVERIFY(bounds.admit(a, PeerLogBounds::FailedTlsHandshake));
    }

    // Through the server's road: failed TLS handshakes and refused pre-login
    // frames from one address log their lines within the peer's bound.
    void peerCausedLinesThroughTheServer()
    {
        engine_test::EngineFixture engine(engine_test::sqliteStorage);
        QVERIFY(engine.open());
        ServerFixture fixture(TcpSocketWorker::DefaultPingTimeoutMs, engine.engine());
        const int count = LogLineBound::DefaultFirstLineCount + 5;
        test_support::LogCapture capture;
        for (int i = 0; i < count; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, fixture.port());
            QVERIFY(socket.waitForConnected());
            socket.write(QByteArray("\x16\x03\x01\x00\x05hello", 10));
            QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        }
        QTRY_COMPARE(fixture.server()->preLoginConnectionLimiter()->connectionCount(), 0);
        QCOMPARE(capture.matching(QStringLiteral("Error during SSL handshake")).size(),
                 LogLineBound::DefaultFirstLineCount);
        QCOMPARE(capture.matching(QStringLiteral("Disconnected")).size(), LogLineBound::DefaultFirstLineCount);
        for (int i = 0; i < count; ++i) {
            auto client = fixture.connectClient();
            QVERIFY(client);
            client->sendRaw(DataFrame(QByteArray(70000, 'f')).toByteArray().left(100));
            QVERIFY(client->waitForDisconnected());
        }
        QTRY_COMPARE(fixture.server()->connectionPool()->connectionCount(), 0);
        QTRY_COMPARE(capture.matching(QStringLiteral("Refused a frame")).size(), LogLineBound::DefaultFirstLineCount);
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
        // Written on the main thread, within the peer's bound.
        QTRY_COMPARE(capture.matching(QStringLiteral("Refused a frame")).size(), 1);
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
