/*
 * Exercises the lookup of connections by user session id, the filters of a recipient list and the
 * sending of one event to many recipients. Each test makes its own server fixture, connects
 * loopback clients and keeps both ends: it changes the server's Connection and compares what the
 * client decodes. Critical log lines count as results too, so a capture is started after the
 * connecting and read through one shared helper. The protocol version has to be set before a list
 * is sent to, because a connection still at -1 is passed over.
 */
#include "server_core_testing/server_fixture.h"

#include "client_server_protocol/server_error_event.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/connection_list.h"

#include <QSignalSpy>
#include <QTest>

using namespace client_server_protocol;
using tolvar_server_core_test::ServerFixture;

namespace {

// Keeps the order of capture, so a comparison with the result fails on a missing, an extra or a
// swapped line. The ids used here, such as "a" or "s", belong to no created session, which is why
// that one message is left out.
QStringList criticalLines(const test_support::LogCapture &capture)
{
    QStringList lines;
    for (const test_support::CapturedLog &record : capture.records()) {
        // The presence manager's word on an id that names no session is not
        // the pool's.
        if (record.type == QtCriticalMsg && !record.message.startsWith(QLatin1String("UserSession not found")))
            lines << record.message;
    }
    return lines;
}

} // namespace

// The pool's indexes and the recipient lists, over real connections.
class ConnectionPoolTest : public QObject {
    Q_OBJECT

private slots:
    // A row gives the two ids to set, the id the connection must end with, how many
    // userSessionIdSet signals come, and the exact critical lines.
    void setUserSessionId_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("signalCount");
        QTest::addColumn<QStringList>("criticals");
        QTest::newRow("set once") << QByteArray("a") << QByteArray() << QByteArray("a") << 1 << QStringList();
        // An empty id is refused: one critical line, no signal, and the connection stays without
        // an id.
        QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray() << 0
                               << QStringList {QStringLiteral("The userSessionId is empty.")};
        // The repeated call is answered with a critical line and no second signal, so the count
        // stays at 1.
        QTest::newRow("same again") << QByteArray("a") << QByteArray("a") << QByteArray("a") << 1
                                    << QStringList {QStringLiteral("The userSessionId is already set to this value.")};
        // A second login: the connection moves, and the old id no longer finds it.
        QTest::newRow("other id") << QByteArray("a") << QByteArray("b") << QByteArray("b") << 2 << QStringList();
    }
    void setUserSessionId()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(QByteArray, stored);
        QFETCH(int, signalCount);
        QFETCH(QStringList, criticals);
        ServerFixture fixture;
        Connection *connection = nullptr;
        auto client = fixture.connectClient(&connection);
        QVERIFY(client);
        ConnectionPool *pool = fixture.server()->connectionPool();
        // Attached after the client has connected, so only the calls below are counted.
        QSignalSpy spy(pool, &ConnectionPool::userSessionIdSet);
        test_support::LogCapture capture;
        connection->setUserSessionId(first);
        // The row's name decides whether a second id is set. Without this test "set once" would
        // also pass its empty second id and log a line it does not expect, so a renamed row needs
        // the same change here.
        if (QByteArray(QTest::currentDataTag()) != "set once" && QByteArray(QTest::currentDataTag()) != "empty")
            connection->setUserSessionId(second);
        QCOMPARE(connection->userSessionId(), stored);
        QCOMPARE(spy.size(), signalCount);
        QCOMPARE(criticalLines(capture), criticals);
        // The index is asked for both ids in each row. In "other id" the connection must be found
        // under "b" once and under "a" not at all; in "empty" both lookups find nothing.
        for (const QByteArray &id : {QByteArray("a"), QByteArray("b")})
            QCOMPARE(pool->connectionsByUserSessionId(id).size(), id == stored ? 1 : 0);
    }

    // The newer connection is made after the older one and also gets its id after it; a connection
    // of another session gets its id in between and must not show up in the list.
    void connectionsOfASessionNewestFirst()
    {
        ServerFixture fixture;
        ConnectionPool *pool = fixture.server()->connectionPool();
        Connection *older = nullptr;
        Connection *newer = nullptr;
        Connection *otherSession = nullptr;
        auto olderClient = fixture.connectClient(&older);
        auto newerClient = fixture.connectClient(&newer);
        auto otherClient = fixture.connectClient(&otherSession);
        QVERIFY(olderClient && newerClient && otherClient);
        QCOMPARE(pool->connectionCount(), 3);
        QVERIFY(older->id() != newer->id());
        QCOMPARE(older->id().size(), 16);
        // The version is -1 until something sets it, which is the state before the handshake.
        QCOMPARE(older->clientProtocolVersion(), -1);
        QCOMPARE(older->peerAddress().toString(), QStringLiteral("127.0.0.1"));

        older->setUserSessionId("s");
        otherSession->setUserSessionId("t");
        newer->setUserSessionId("s");
        QCOMPARE(pool->connectionsByUserSessionId("s"), (ConnectionList {QList<Connection *> {newer, older}}));
        QCOMPARE(pool->connectionsByUserSessionId("t"), (ConnectionList {QList<Connection *> {otherSession}}));

        newerClient->disconnectFromHost();
        // The server learns of the closed socket only through the event loop, hence the retrying
        // comparison. The closed connection must leave the session's list as well as the count.
        QTRY_COMPARE(pool->connectionCount(), 2);
        QCOMPARE(pool->connectionsByUserSessionId("s"), (ConnectionList {QList<Connection *> {older}}));
    }

    void listsFilterAndSend()
    {
        ServerFixture fixture;
        // 0 and 21 are the two ends of the range asked for below; -1 and 32767 lie outside it on
        // either side.
        const QList<int> versions {-1, 0, 21, 32767};
        QList<Connection *> connections;
        std::vector<std::unique_ptr<LoopbackProtocolClient>> clients;
        for (int version : versions) {
            Connection *connection = nullptr;
            clients.push_back(fixture.connectClient(&connection));
            QVERIFY(clients.back());
            connection->setClientProtocolVersion(version);
            // Versions -1 and 0 get the id "1", versions 21 and 32767 the id "2", so the removal
            // by id splits the four in half.
            connection->setUserSessionId(QByteArray::number(version < 21 ? 1 : 2));
            connections << connection;
        }
        test_support::LogCapture capture;
        // Holds a null in third place and connections[1] twice. The range filter includes both its
        // ends, drops the null and the second copy, and logs one line for each in the order it
        // meets them.
        const ConnectionList list(QList<Connection *> {connections[0], connections[1], nullptr, connections[2],
                                                       connections[1], connections[3]});
        QCOMPARE(list.allByClientProtocolVersionRange(0, 21),
                 (ConnectionList {QList<Connection *> {connections[1], connections[2]}}));
        QCOMPARE(criticalLines(capture),
                 (QStringList {QStringLiteral("The nullptr encountered while a Connection* expected."),
                               QStringLiteral("Duplicate connection encountered. Ignored.")}));
        capture.clear();

        ConnectionList stripped = list;
        // Works on a copy, as the list is const. Both copies of connections[1] go with their id,
        // so only the null is reported here and no duplicate.
        stripped.removeAllByUserSessionId("1");
        QCOMPARE(stripped, (ConnectionList {QList<Connection *> {connections[2], connections[3]}}));
        QCOMPARE(criticalLines(capture),
                 QStringList {QStringLiteral("The nullptr encountered while a Connection* expected.")});

        // Each reached connection gets the event once; -1 gets nothing.
        const ServerErrorEvent event(QStringLiteral("to all"));
        // The list goes out first and a direct event to each connection follows. As the direct one
        // comes last, waiting for it also shows that a connection at -1 got nothing before it.
        ConnectionList(connections).sendToClients(event);
        const ServerErrorEvent last(QStringLiteral("last"));
        for (Connection *connection : connections)
            connection->sendToClient(last);
        for (int i = 0; i < 4; ++i) {
            const bool reached = versions[i] >= 0;
            QVERIFY(clients[i]->waitForDecodedCount(reached ? 2 : 1));
            QStringList texts;
            for (const auto &message : clients[i]->messages())
                texts << message->toString();
            QStringList expected;
            if (reached)
                expected << event.toString();
            expected << last.toString();
            QCOMPARE(texts, expected);
        }
    }

    // One frame serves every recipient of a list: each connection past the
    // handshake, whatever its protocol version, gets every payload whole and
    // in send order, among what was sent to it alone; one before the
    // handshake gets only the latter. Above 4 KiB the socket shares the
    // frame's bytes instead of copying them.
    void sharedFrameReachesEveryRecipientInOrder_data()
    {
        QTest::addColumn<int>("textSize");
        // 100 characters stay well below the 4 KiB named above and 5000 go beyond it, so both ways
        // of handing a frame to the socket are taken.
        QTest::newRow("small") << 100;
        QTest::newRow("shared by the sockets") << 5000;
        QTest::newRow("1 MiB") << 1024 * 1024;
    }
    void sharedFrameReachesEveryRecipientInOrder()
    {
        QFETCH(int, textSize);
        ServerFixture fixture;
        // The connection at -1 stands between recipients, so skipping it must not shift or end the
        // sending to those after it.
        const QList<int> versions {21, -1, 0, 32767, 5};
        QList<Connection *> connections;
        std::vector<std::unique_ptr<LoopbackProtocolClient>> clients;
        for (int version : versions) {
            Connection *connection = nullptr;
            clients.push_back(fixture.connectClient(&connection));
            QVERIFY(clients.back());
            connection->setClientProtocolVersion(version);
            connections << connection;
        }
        constexpr int Rounds = 3;
        QList<QByteArray> shared;
        QList<QList<QByteArray>> expected;
        for (int i = 0; i < versions.size(); ++i)
            expected << QList<QByteArray>();
        // Nothing waits for the clients within the rounds. Shared and own frames may therefore
        // pile up in the sockets, and the order has to hold across all three rounds.
        for (int round = 0; round < Rounds; ++round) {
            // Round 0 fills the text with 'a', round 1 with 'b' and round 2 with 'c', so bytes
            // from the wrong round show. The event ends with its round, while its bytes may still
            // be waiting to be sent.
            const ServerErrorEvent event(QString(textSize, QLatin1Char(char('a' + round))));
            ConnectionList(connections).sendToClients(event);
            for (int i = 0; i < connections.size(); ++i) {
                if (versions[i] >= 0)
                    expected[i] << event.toByteArray();
                // Sent between two shared frames and named after round and recipient, so a frame
                // that reaches the wrong client or overtakes another is noticed.
                const ServerErrorEvent own(QStringLiteral("round %1 to %2").arg(round).arg(i));
                connections[i]->sendToClient(own);
                expected[i] << own.toByteArray();
            }
        }
        for (int i = 0; i < connections.size(); ++i) {
            // Six messages are due for a connection past the handshake, three shared and three of
            // its own, and three for the one at -1.
            QVERIFY(clients[i]->waitForDecodedCount(expected[i].size(), 30000));
            QCOMPARE(clients[i]->undecodedFrameCount(), qint64(0));
            QList<QByteArray> received;
            for (const auto &message : clients[i]->messages())
                received << message->toByteArray();
            // Prints only the recipient's index on failure, not payloads of up to 1 MiB.
            QVERIFY2(received == expected[i], qPrintable(QStringLiteral("recipient %1").arg(i)));
        }
    }
};

TOLVAR_TEST_CLASS(ConnectionPoolTest)
#include "tst_connection_pool.moc"
