/*
 * Runs the server and its connection classes over real loopback sockets and checks what arrives,
 * what is answered and where it listens. Most tests build a ServerFixture or an EngineFixture with
 * a TolvarServer, send framed messages from a test client and wait in the event loop until the
 * expected messages have come in. Replies go back through the Connection that the answer callback
 * receives. Messages are compared by their toString() text. The meta-object tables, the UDP
 * binding and the exit code of a server whose port is taken are checked as well.
 */
#include "server_core_testing/server_fixture.h"

#include "engine_testing/engine_test_util.h"

#include "client_server_protocol/handshake_request.h"
#include "client_server_protocol/handshake_response.h"
#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/ping_response.h"
#include "client_server_protocol/server_error_event.h"
#include "test_support/log_capture.h"
#include "test_support/test_peer.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/can_users_change_password_change_watcher.h"
#include "tolvar_server_core/ssl_certificate_manager.h"
#include "tolvar_server_core/tolvar_server_health_probe.h"
#include "tolvar_server_core/tolvar_server_idle_detector.h"
#include "tolvar_server_core/user_session_info_watcher.h"
#include "tolvar_server_core/user_session_pool.h"
#include "tolvar_server_core/users_intercom_permissions_change_watcher.h"
#include "udp_datagram_processor/impl/udp_datagram_processor_impl.h"
#include "udp_datagram_processor/udp_datagram_processor.h"
#include "udp_testing/udp_test_client.h"
#include "vudov_core/data_frame.h"

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>

using namespace client_server_protocol;
using tolvar_server_core_test::ServerFixture;

// The data table of metaMethodsInOrder has a column of this pointer type. QTest::addColumn and
// QFETCH can carry a type only when it is known to QMetaType, so without this line the test does
// not compile.
Q_DECLARE_METATYPE(const QMetaObject *)

namespace {

// Wraps the serialized message in a DataFrame, giving the bytes as they go over the socket. Tests
// use it to join several frames into one write, to cut a frame apart, or to know how many bytes
// must arrive.
QByteArray frameOf(const NetworkMessage &message)
{
    return DataFrame(message.toByteArray()).toByteArray();
}

// Turns the messages into text so that QCOMPARE can compare whole lists, order and length
// included, and print the first entry that differs.
QStringList textsOf(const QList<QSharedPointer<NetworkMessage>> &messages)
{
    QStringList texts;
    for (const auto &message : messages)
        texts << message->toString();
    return texts;
}

// The local addresses (kernel hex form) of every UDP socket of this host
// bound at the port, IPv4 and IPv6.
QStringList udpAddressesAtPort(quint16 port)
{
    // The kernel writes ports as four upper-case hex digits padded with zeros: 7443 becomes "1D13"
    // and 80 becomes "0050". The text must match exactly, hence the padding and toUpper().
    const QString portHex = QStringLiteral("%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    QStringList addresses;
    // A file that cannot be opened is skipped, so a host without IPv6 still gives its IPv4
    // entries. If neither file opens, the result is an empty list, which looks the same as no
    // socket at the port.
    for (const QString &path : {QStringLiteral("/proc/net/udp"), QStringLiteral("/proc/net/udp6")}) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The first line holds the column titles, not a socket.
        file.readLine();
        while (!file.atEnd()) {
            // The kernel pads its columns with runs of spaces. simplified() reduces them to single
            // ones, so that index 0 is the slot number and index 1 the local address, such as
            // "0100007F:1D13".
            const QStringList fields = QString::fromLatin1(file.readLine()).simplified().split(QLatin1Char(' '));
            if (fields.size() < 2)
                continue;
            const QStringList local = fields.at(1).split(QLatin1Char(':'));
            // The address is added once per socket, without removing duplicates, so two sockets
            // bound to the same address and port give two entries.
            if (local.size() == 2 && local.at(1) == portHex)
                addresses << local.at(0);
        }
    }
    return addresses;
}

// Sample messages shared by several tests. They are const, so one test cannot change what another
// expects.
const HandshakeRequest handshake(1, 21, HostPort(QStringLiteral("127.0.0.1"), 7443));
const PingRequest ping(2, 1700000000000, 12);

} // namespace

// The server on real sockets: what clients send reaches networkMessage with
// its Connection, what the slot answers reaches the client.
class TolvarServerTest : public QObject {
    Q_OBJECT

private slots:
    // The order fixes the meta-method indexes that later code may rely on.
    void metaMethodsInOrder_data()
    {
        // Each row pairs a class with the signatures of its own meta-methods. The moc tool lists
        // signals before slots, so a new signal moves the index of every slot of that class, and a
        // changed parameter type changes the signature text.
        QTest::addColumn<const QMetaObject *>("metaObject");
        QTest::addColumn<QStringList>("methods");
        QTest::newRow("TolvarServer") << &TolvarServer::staticMetaObject
                                      << QStringList {
                                             "networkMessage(client_server_protocol::NetworkMessage,Connection*)",
                                             "httpRequest(QTcpSocket*)",
                                             "restart()",
                                             "onNewConnection(qintptr,QHostAddress)",
                                             "onNetworkMessage(client_server_protocol::NetworkMessage,Connection*)",
                                             "onUserSessionUdpCryptKeyChanged(UserSession*)"};
        QTest::newRow("Connection")
            << &Connection::staticMetaObject
            << QStringList {"userSessionIdSet(Connection*)",
                            "userSessionIdIsAboutToChange(Connection*)",
                            "networkMessage(client_server_protocol::NetworkMessage,Connection*)",
                            "disconnectedFromHost(Connection*)",
                            "isAboutToBeDestroyed(Connection*)",
                            "sendToClient(client_server_protocol::NetworkMessage)",
                            "sendToClientWithDeletion(client_server_protocol::NetworkMessage*)",
                            "onNetworkMessageCreated(QSharedPointer<client_server_protocol::NetworkMessage>)",
                            "onDisconnectedFromHost()"};
        QTest::newRow("ConnectionPool") << &ConnectionPool::staticMetaObject
                                        << QStringList {
                                               "connectionCreated(Connection*)",
                                               "userSessionIdSet(Connection*)",
                                               "connectionIsLeavingUserSession(Connection*)",
                                               "connectionIsAboutToBeDestroyed(Connection*)",
                                               "connectionDestroyed()",
                                               "networkMessage(client_server_protocol::NetworkMessage,Connection*)",
                                               "onUserSessionIdSet(Connection*)",
                                               "onUserSessionIdIsAboutToChange(Connection*)",
                                               "onConnectionIsAboutToBeDestroyed(Connection*)"};
        QTest::newRow("UserSession") << &UserSession::staticMetaObject
                                     << QStringList {"isAboutToBeDestroyed(UserSession*)", "idleStateChanged()",
                                                     "userIntercomSummaryChanged()",
                                                     "userSessionSettingsChanged(UserSession*)",
                                                     "udpCryptKeyChanged(UserSession*)"};
        QTest::newRow("UserSessionPool") << &UserSessionPool::staticMetaObject
                                         << QStringList {
                                                "userSessionCreated(UserSession*)",
                                                "userSessionIsAboutToBeDestroyed(UserSession*)",
                                                "userSessionIdleStateChanged(UserSession*)",
                                                "userSessionUserIntercomSummaryChanged(UserSession*)",
                                                "userSessionClientSettingsChanged(UserSession*)",
                                                "userSessionUdpCryptKeyChanged(UserSession*)",
                                                "lastConnectionForUserSessionIsAboutToBeDestroyed(UserSession*)",
                                                "onUserSessionIsAboutToBeDestroyed(UserSession*)",
                                                "onUserSessionIdleStateChanged()",
                                                "onUserSessionUserIntercomSummaryChanged()",
                                                "onConnectionIsAboutToBeDestroyed(Connection*)"};
        QTest::newRow("SslCertificateManager") << &SslCertificateManager::staticMetaObject << QStringList {"changed()"};
        QTest::newRow("TolvarServerIdleDetector")
            << &TolvarServerIdleDetector::staticMetaObject << QStringList {"checkConnections()", "onIdleTimeout()"};
        QTest::newRow("TcpSocketWorker")
            << &TcpSocketWorker::staticMetaObject
            << QStringList {"networkMessageCreated(QSharedPointer<client_server_protocol::NetworkMessage>)",
                            "disconnectedFromHost()", "onSocketReadyRead()", "flushOutBuffer()",
                            "onSocketDisconnectedFromHost()"};
    }
    void metaMethodsInOrder()
    {
        QFETCH(const QMetaObject *, metaObject);
        QFETCH(QStringList, methods);
        QStringList actual;
        // methodOffset() is the index of the first method the class declares itself. Starting
        // there leaves out what it inherits from QObject, such as destroyed() and deleteLater().
        for (int i = metaObject->methodOffset(); i < metaObject->methodCount(); ++i)
            actual << QString::fromLatin1(metaObject->method(i).methodSignature());
        QCOMPARE(actual, methods);
        // The server registers the types its queued calls carry, by these names.
        const TolvarServer server(HostPort(QStringLiteral("127.0.0.1"), 0), false, nullptr, nullptr);
        // The server above is built without an engine and not started; its constructor is enough
        // to register the types. The lookup goes by the exact name text, so a type registered
        // under another spelling does not satisfy these checks.
        QVERIFY(QMetaType::type("Connection*") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("QSharedPointer<NetworkMessage>") != QMetaType::UnknownType);
    }

    // Separates what the constructor sets up from what restart() does. Before restart() the server
    // reports the address it was given, and afterwards the one it really listens on.
    void listensOnlyAfterRestart()
    {
        engine_test::EngineFixture engine(engine_test::sqliteStorage);
        QVERIFY(engine.open());
        // Port 0 lets the operating system choose a free port, so test runs do not collide. It
        // also shows whether the server listens: the reported port stays 0 until a socket is
        // bound.
        const HostPort configured(QStringLiteral("127.0.0.1"), 0);
        TolvarServer server(configured, true, tolvar_server_core_test::withTestCaCertificate(engine.engine()), nullptr);
        QCOMPARE(server.hostPort().toString(), configured.toString());
        QVERIFY(server.isCloudModeEnabled());
        QVERIFY(server.connectionPool() != nullptr);
        QVERIFY(server.healthProbe() != nullptr);
        QVERIFY(!server.sslCertificateManager()->sslCertificate().isNull());
        // The start time is compared with the current clock with a tolerance of one minute, enough
        // for a slow machine while still catching a value in seconds or one that was not set.
        QVERIFY(qAbs(server.startTimeInMillis() - QDateTime::currentMSecsSinceEpoch()) < 60000);
        // One of each watcher, as direct children.
        QCOMPARE(server.findChildren<UserSessionInfoWatcher *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
        // The search is limited to direct children, so the watcher must have the server itself as
        // its parent and is deleted together with it. A second watcher would make the count 2.
        QCOMPARE(
            server.findChildren<UsersIntercomPermissionsChangeWatcher *>(QString(), Qt::FindDirectChildrenOnly).size(),
            1);
        QCOMPARE(
            server.findChildren<CanUsersChangePasswordChangeWatcher *>(QString(), Qt::FindDirectChildrenOnly).size(),
            1);
        server.restart();
        QCOMPARE(server.hostPort().host(), QStringLiteral("127.0.0.1"));
        // A port other than 0 proves that the server took over the number assigned by the system.
        QVERIFY(server.hostPort().port() != 0);

        // Without an engine there is no certificate, and nothing listens.
        TolvarServer bare(configured, false, nullptr, nullptr);
        // The call returns normally here, unlike the case of a port in use, which ends the
        // process. The port is still 0 afterwards.
        bare.restart();
        QCOMPARE(bare.hostPort().toString(), configured.toString());
    }

    // The UDP relay must use the same address and port number as the TCP listener, and must not
    // also be reachable through the host's other addresses.
    void udpRelayListensOnTheListenAddressOnly()
    {
        engine_test::EngineFixture engine(engine_test::sqliteStorage);
        QVERIFY(engine.open());
        TolvarServer server(HostPort(QStringLiteral("127.0.0.1"), 0), false,
                            tolvar_server_core_test::withTestCaCertificate(engine.engine()), nullptr);
        server.restart();
        // With port 0 configured, the number is known only after restart(), so it is read here and
        // then expected of the UDP socket too.
        const quint16 port = server.hostPort().port();
        QVERIFY(port != 0);
        // The socket belongs to the relay's thread, and Qt sockets may be used only in the thread
        // they live in. The lambda therefore runs there and hands back plain text.
        const QString bound = udp_test::onRelayThread(server.udpDatagramProcessor(), [](auto *impl) {
            return impl->udpSocket()->localAddress().toString() + QLatin1Char(':')
                   + QString::number(impl->udpSocket()->localPort());
        });
        QCOMPARE(bound, QStringLiteral("127.0.0.1:%1").arg(port));
        // 127.0.0.1 as the kernel writes it; nothing else at the port.
        QCOMPARE(udpAddressesAtPort(port), QStringList {QStringLiteral("0100007F")});
    }

    // TCP is a byte stream, so one read may hold several frames or just part of one. The test
    // covers both cases and checks that each message is reported with the connection it came from.
    void framesArriveInOrderWithTheirConnection()
    {
        ServerFixture fixture;
        Connection *firstConnection = nullptr;
        Connection *secondConnection = nullptr;
        // Besides returning the client, connectClient fills in the server-side Connection that
        // belongs to it. These pointers are what the received messages are compared with below.
        auto first = fixture.connectClient(&firstConnection);
        auto second = fixture.connectClient(&secondConnection);
        QVERIFY(first && second);
        QVERIFY(firstConnection != secondConnection);

        // Two frames in one write from the first client.
        first->sendRaw(frameOf(handshake) + frameOf(ping));
        // Waits in the event loop until both messages are in, since they arrive asynchronously.
        QTRY_COMPARE(fixture.received().size(), 2);
        // One frame split over three writes from the second.
        const ServerErrorEvent event(QStringLiteral("split in three"));
        const QByteArray bytes = frameOf(event);
        // The first write carries bytes 0 to 4, the second bytes 5 to 18 and the third the rest
        // from byte 19 on. No byte is sent twice or left out.
        second->sendRaw(bytes.left(5));
        // The pause gives the server time to read this piece by itself. Without it the pieces
        // could be joined on the way and arrive as one complete frame, which would not test the
        // reassembly.
        QTest::qWait(50);
        second->sendRaw(bytes.mid(5, 14));
        QTest::qWait(50);
        // Still two messages: an unfinished frame must be kept back and not be reported early.
        QCOMPARE(fixture.received().size(), 2);
        second->sendRaw(bytes.mid(19));
        QTRY_COMPARE(fixture.received().size(), 3);

        QCOMPARE(fixture.receivedTexts(), (QStringList {handshake.toString(), ping.toString(), event.toString()}));
        // The first two messages belong to the first client. The split one must carry the second
        // connection, which shows that partial data is not mixed between clients.
        QCOMPARE(fixture.received().at(0).connection, firstConnection);
        QCOMPARE(fixture.received().at(1).connection, firstConnection);
        QCOMPARE(fixture.received().at(2).connection, secondConnection);
    }

    void repliesLeaveInSendOrder()
    {
        // Twenty requests arrive in one write and each is answered by three sends, so 60 replies
        // queue up quickly. The client must get them in exactly the order of the sendToClient
        // calls.
        ServerFixture fixture;
        // Each answer is a temporary that dies as soon as it was handed over.
        fixture.setAnswer([](const NetworkMessage &message, Connection *connection) {
            // The cast is unchecked. It holds because this test sends nothing but PingRequest
            // messages.
            const auto &request = static_cast<const PingRequest &>(message);
            // Reply ids are ten times the request id plus 0, 1 or 2: request 1 gives 10, 11 and
            // 12, request 20 gives 200, 201 and 202. No id occurs twice, so any swap shows in the
            // comparison.
            for (int i = 0; i < 3; ++i)
                connection->sendToClient(
                    PingResponse(request.requestId() * 10 + i, request.clientTimestampUtcInMillis(), qint64(i)));
        });
        auto client = fixture.connectClient();
        QVERIFY(client);
        QStringList expected;
        QByteArray bytes;
        for (int requestId = 1; requestId <= 20; ++requestId) {
            // Requests and expected replies are built in the same loop with the same formula as in
            // the answer callback. If one is changed, the other must follow.
            bytes += frameOf(PingRequest(requestId, 1000 + requestId, 0));
            for (int i = 0; i < 3; ++i)
                expected << PingResponse(requestId * 10 + i, 1000 + requestId, qint64(i)).toString();
        }
        client->sendRaw(bytes);
        // Waits for the full number of replies before comparing, as a list read too early would be
        // merely incomplete.
        QVERIFY(client->waitForDecodedCount(expected.size()));
        QCOMPARE(textsOf(client->messages()), expected);
    }

    void bytesBufferedBeforeTheWorkerStartedAreHandled()
    {
        // The socket has read the client's first frame into its own buffer
        // (as the protocol sniffing does) before the pool gets it, so no
        // further readyRead will come.
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        LoopbackProtocolClient client;
        client.connectToHost(QStringLiteral("127.0.0.1"), listener.serverPort());
        QVERIFY(client.waitForConnected());
        QTRY_VERIFY(listener.hasPendingConnections());
        QTcpSocket *socket = listener.nextPendingConnection();
        // The listener is the parent of sockets it hands out. A QObject with a parent cannot be
        // moved to another thread, and the listener would delete the socket as its child, so the
        // tie is cut before the pool gets it.
        socket->setParent(nullptr);
        client.send(handshake);
        // Waits until the complete frame sits in the socket's buffer. If bytes were still on their
        // way, a later readyRead would deliver them and the test would pass without showing
        // anything.
        QTRY_COMPARE(socket->bytesAvailable(), qint64(frameOf(handshake).size()));

        // Declared before the pool and thus destroyed after it, because the lambda connected below
        // writes to this list by reference.
        QStringList texts;
        auto pool = std::make_unique<ConnectionPool>();
        tolvar_server_core_test::WorkerWatch watch(pool.get());
        // Passing this as context makes the lambda run in the test's thread, where the list is
        // also read.
        connect(pool.get(), &ConnectionPool::networkMessage, this,
                [&](const NetworkMessage &message, Connection *) { texts << message.toString(); });
        pool->createConnection(socket);
        // The message can come only from bytes that were buffered before createConnection, so the
        // worker has to look at the buffer when it starts.
        QTRY_COMPARE(texts, QStringList {handshake.toString()});
        // The pool is destroyed first and the workers are waited for afterwards, so none is left
        // running when the test returns.
        pool.reset();
        watch.waitUntilAllDeleted();
    }

    // Calling restart() on a server that already listens must not drop clients or choose a new
    // port, even though port 0 would allow a different one.
    void secondRestartKeepsPortAndConnections()
    {
        engine_test::EngineFixture engine(engine_test::sqliteStorage);
        QVERIFY(engine.open());
        ServerFixture fixture(TcpSocketWorker::DefaultPingTimeoutMs, engine.engine());
        // Each message is answered with an event holding its text, so a reply shows which request
        // it belongs to.
        fixture.setAnswer([](const NetworkMessage &message, Connection *connection) {
            connection->sendToClient(ServerErrorEvent(message.toString()));
        });
        auto before = fixture.connectClientThroughServer(frameOf(handshake));
        QVERIFY(before);
        const HostPort bound = fixture.server()->hostPort();
        fixture.server()->restart();
        QCOMPARE(fixture.server()->hostPort().toString(), bound.toString());

        before->send(ping);
        // The count covers the whole life of the client: one answer to the handshake from before
        // the restart and one to the ping sent after it.
        QVERIFY(before->waitForDecodedCount(2));
        // The old connection alone would not show that the listener still works, so a new client
        // connects after the second restart().
        auto after = fixture.connectClientThroughServer(frameOf(handshake));
        QVERIFY(after);
        QVERIFY(after->waitForDecodedCount(1));
        QCOMPARE(textsOf(before->messages()), (QStringList {ServerErrorEvent(handshake.toString()).toString(),
                                                            ServerErrorEvent(ping.toString()).toString()}));
        QCOMPARE(textsOf(after->messages()), QStringList {ServerErrorEvent(handshake.toString()).toString()});
        // The old connection is still in the pool and the new one was added once, giving 2.
        QCOMPARE(fixture.server()->connectionPool()->connectionCount(), 2);
    }

    // The server ends its process when it cannot listen. It therefore runs in a separate probe
    // program, as otherwise the test runner itself would exit.
    void portInUseEndsTheProcessWith255()
    {
        QTcpServer taken;
        // This listener holds the port until the test returns, so it stays in use for as long as
        // the probe runs.
        QVERIFY(taken.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
        const QString configured = QStringLiteral("127.0.0.1:%1").arg(taken.serverPort());
        QProcess probe;
        probe.start(QStringLiteral(TOLVAR_SERVER_PROBE_PATH), tolvar_server_core_test::probeArguments(configured));
        QVERIFY(probe.waitForFinished(30000));
        // The exit code is meaningful only after a normal exit; a crash would be reported as
        // CrashExit.
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 255);
        // Standard output must be exactly the configured address and a newline, while the error
        // text only has to contain the message, leaving room for other log lines.
        QCOMPARE(probe.readAllStandardOutput(), configured.toUtf8() + "\n");
        QVERIFY(probe.readAllStandardError().contains("Cannot listen on " + configured.toUtf8()));
    }
};

TOLVAR_TEST_CLASS(TolvarServerTest)
#include "tst_tolvar_server.moc"
