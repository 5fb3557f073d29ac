#include "server_core_testing/server_fixture.h"

#include "engine_testing/engine_test_util.h"

#include "client_server_protocol/ping_request.h"
#include "test_support/log_capture.h"
#include "test_support/test_ca.h"
#include "test_support/test_certificate.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/pre_login_connection_limiter.h"
#include "tolvar_server_core/tcp_socket_receiver.h"
#include "tolvar_server_core/tcp_socket_worker_thread.h"
#include "vudov_core/data_frame.h"
#include "vudov_network/tcp_listener.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QTest>
#include <QThread>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

using namespace client_server_protocol;
using test_support::testCertificate;
using tolvar_server_core_test::ServerFixture;
using tolvar_server_core_test::WorkerWatch;

namespace {

const PingRequest ping(7, 1700000000000, 3);

QByteArray pingFrame()
{
    return DataFrame(ping.toByteArray()).toByteArray();
}

// Whether the connection's socket lives with its worker on a socket worker
// thread.
bool socketIsOnWorkerThread(Connection *connection)
{
    return tolvar_server_core_test::onWorker(connection, [](TcpSocketWorker *worker) {
        const auto *socket = worker->findChild<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly);
        return socket != nullptr && socket->thread() == QThread::currentThread()
               && tcpSocketWorkerThreads().contains(static_cast<TcpSocketWorkerThread *>(QThread::currentThread()));
    });
}

// A server that is not listening, with a listener of the test's own whose
// descriptors go to a TcpSocketReceiver as the server's own listener's do,
// through the listener's socket maker wrapped to count the sockets it made,
// off the main thread and in all, and those still alive. The web API is a
// stub that takes the socket and reads its request line.
class ReceiverFixture : public QObject {
    Q_OBJECT

public:
    ReceiverFixture(bool tls, int timeoutMs = TcpSocketReceiver::DefaultTimeoutMs,
                    int clientHelloTimeoutMs = TcpSocketReceiver::DefaultClientHelloTimeoutMs)
        : m_server(new TolvarServer(HostPort(QStringLiteral("127.0.0.1"), 0), false, nullptr, nullptr))
        , m_workerWatch(m_server->connectionPool())
        , m_listener(HostPort(QStringLiteral("127.0.0.1"), 0),
                     tls ? testCertificate().certificate() : QSslCertificate(),
                     tls ? testCertificate().key() : QSslKey())
    {
        m_listener.setHandsOutDescriptors(true);
        connect(&m_listener, &TcpListener::newDescriptor, this,
                [this, timeoutMs, clientHelloTimeoutMs](qintptr descriptor) {
                    // Wired as the server wires its own.
                    TolvarServer *server = m_server.get();
                    m_receiver = new TcpSocketReceiver(
                        descriptor, countingSocketMaker(), server->connectionPool(),
                        [server](QTcpSocket *socket) { emit server->httpRequest(socket); }, server->peerLogBounds(),
                        server, timeoutMs, {}, clientHelloTimeoutMs);
                });
        connect(m_server.get(), &TolvarServer::httpRequest, this, [this](QTcpSocket *socket) {
            m_httpSockets.emplace_back(socket);
            m_handedOverAfterReceiverWasGone = m_receiver.isNull();
        });
        connect(m_server->connectionPool(), &ConnectionPool::connectionCreated, this, [this](Connection *connection) {
            ++m_connectionCount;
            m_connection = connection;
            m_handedOverAfterReceiverWasGone = m_receiver.isNull();
        });
        connect(m_server.get(), &TolvarServer::networkMessage, this,
                [this](const NetworkMessage &message, Connection *) { m_messages << message.toString(); });
    }
    ~ReceiverFixture() override { endServer(); }

    void endServer()
    {
        m_httpSockets.clear();
        m_server.reset();
        m_workerWatch.waitUntilAllDeleted();
    }

    quint16 port() const { return m_listener.serverPort(); }
    const QPointer<TcpSocketReceiver> &receiver() const { return m_receiver; }
    int liveSocketCount() const { return m_counts->live; }
    int madeOffMainThreadCount() const { return m_counts->madeOffMainThread; }
    Connection *connection() const { return m_connection; }
    const std::vector<std::unique_ptr<QTcpSocket>> &httpSockets() const { return m_httpSockets; }
    int connectionCount() const { return m_connectionCount; }
    bool handedOverAfterReceiverWasGone() const { return m_handedOverAfterReceiverWasGone; }
    const QStringList &messages() const { return m_messages; }

private:
    struct SocketCounts {
        std::atomic<int> live {0};
        std::atomic<int> madeOffMainThread {0};
    };

    TcpListener::ServerSocketMaker countingSocketMaker() const
    {
        return [makeSocket = m_listener.serverSocketMaker(), counts = m_counts,
                mainThread = thread()](qintptr descriptor) {
            QTcpSocket *socket = makeSocket(descriptor);
            if (socket == nullptr)
                return socket;
            ++counts->live;
            if (QThread::currentThread() != mainThread
                && handshakeThreads().contains(static_cast<TcpSocketWorkerThread *>(QThread::currentThread())))
                ++counts->madeOffMainThread;
            // No context: called in the thread that deletes the socket.
            QObject::connect(socket, &QObject::destroyed, [counts] { --counts->live; });
            return socket;
        };
    }

    std::unique_ptr<TolvarServer> m_server;
    WorkerWatch m_workerWatch;
    TcpListener m_listener;
    std::shared_ptr<SocketCounts> m_counts = std::make_shared<SocketCounts>();
    Connection *m_connection = nullptr;
    QPointer<TcpSocketReceiver> m_receiver;
    std::vector<std::unique_ptr<QTcpSocket>> m_httpSockets;
    int m_connectionCount = 0;
    bool m_handedOverAfterReceiverWasGone = false;
    QStringList m_messages;
};

// Trusts the nameless test certificate as its only CA; the one error it may
// accept is that the certificate names no host.
void connectClient(QSslSocket *client, bool tls, quint16 port)
{
    if (!tls) {
        client->connectToHost(QStringLiteral("127.0.0.1"), port);
        return;
    }
    QSslConfiguration configuration = client->sslConfiguration();
    configuration.setCaCertificates({testCertificate().certificate()});
    client->setSslConfiguration(configuration);
    client->ignoreSslErrors({QSslError(QSslError::HostNameMismatch, testCertificate().certificate())});
    client->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
}

// A TLS client on a thread of its own that makes only blocking calls, so that
// it goes on while the test's main thread (the server's) is blocked: connects
// at once, starts its handshake at go() and then sends its first bytes; holds
// the connection until its end.
class BlockingTlsClient {
public:
    static constexpr int WaitMs = 5000;

    BlockingTlsClient(quint16 port, const QByteArray &firstBytes)
        : m_thread([this, port, firstBytes] { run(port, firstBytes); })
    {
    }
    ~BlockingTlsClient()
    {
        go();
        m_finish.set_value();
        m_thread.join();
    }

    bool waitForConnected() { return m_connected.get_future().get(); }
    void go()
    {
        if (!std::exchange(m_isGoing, true))
            m_go.set_value();
    }
    // Whether the handshake finished and the bytes went out (false after
    // WaitMs without an answer).
    bool waitForSent() { return m_sent.get_future().get(); }

private:
    void run(quint16 port, const QByteArray &firstBytes)
    {
        QSslSocket socket;
        QSslConfiguration configuration = socket.sslConfiguration();
        configuration.setCaCertificates({test_support::TestCa::instance().caCertificate()});
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        socket.setSslConfiguration(configuration);
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        const bool isConnected = socket.waitForConnected(WaitMs);
        m_connected.set_value(isConnected);
        m_go.get_future().wait();
        bool isSent = false;
        if (isConnected) {
            socket.startClientEncryption();
            isSent = socket.waitForEncrypted(WaitMs) && socket.write(firstBytes) == firstBytes.size() && socket.flush();
        }
        m_sent.set_value(isSent);
        m_finish.get_future().wait();
    }

    std::promise<bool> m_connected;
    std::promise<void> m_go;
    std::promise<bool> m_sent;
    std::promise<void> m_finish;
    bool m_isGoing = false;
    std::thread m_thread;
};

} // namespace

// The first-bytes rule over real sockets, plain and TLS, and the end of a
// socket that never speaks.
class TcpSocketReceiverTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(!testCertificate().isNull()); }

    void firstBytesDecide_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<bool>("isHttp");
        for (bool tls : {false, true}) {
            const char *mode = tls ? "tls" : "plain";
            const auto row = [mode](const char *name) -> QTestData & { return QTest::addRow("%s %s", mode, name); };
            row("GET and a space") << tls << QList<QByteArray> {"GET / HTTP/1.1\r\n"} << true;
            row("PATCH") << tls << QList<QByteArray> {"PATCH /a HTTP/1.1\r\n"} << true;
            row("OPTIONS") << tls << QList<QByteArray> {"OPTIONS * HTTP/1.1\r\n"} << true;
            row("GET and a letter") << tls << QList<QByteArray> {"GETX /b HTTP/1.1\r\n"} << true;
            row("lower case") << tls << QList<QByteArray> {"get " + pingFrame()} << false;
            row("GE, then T") << tls << QList<QByteArray> {"GE", "T" + pingFrame()} << false;
            row("frame signature") << tls << QList<QByteArray> {pingFrame()} << false;
        }
    }
    void firstBytesDecide()
    {
        QFETCH(bool, tls);
        QFETCH(QList<QByteArray>, writes);
        QFETCH(bool, isHttp);
        ReceiverFixture fixture(tls);
        QSslSocket client;
        connectClient(&client, tls, fixture.port());
        if (tls)
            QTRY_VERIFY(client.isEncrypted());
        else
            QTRY_COMPARE(client.state(), QAbstractSocket::ConnectedState);
        QTRY_VERIFY(fixture.receiver());

        for (const QByteArray &bytes : writes) {
            client.write(bytes);
            // The next write comes after the decision on this one.
            QTRY_VERIFY(fixture.receiver().isNull());
        }
        if (isHttp) {
            QTRY_COMPARE(int(fixture.httpSockets().size()), 1);
            QTcpSocket *socket = fixture.httpSockets().front().get();
            QTRY_VERIFY(socket->canReadLine());
            QCOMPARE(socket->readLine(), writes.first());
            QCOMPARE(fixture.connectionCount(), 0);
            // The web API runs on the main thread.
            QCOMPARE(socket->thread(), QThread::currentThread());
        } else {
            QTRY_COMPARE(fixture.messages(), QStringList {ping.toString()});
            QCOMPARE(fixture.connectionCount(), 1);
            QVERIFY(fixture.httpSockets().empty());
            QVERIFY(socketIsOnWorkerThread(fixture.connection()));
        }
        QVERIFY(fixture.handedOverAfterReceiverWasGone());
        QCOMPARE(fixture.liveSocketCount(), 1);
        // Made, and its handshake done, on a handshake thread.
        QCOMPARE(fixture.madeOffMainThreadCount(), 1);
    }

    // Over TLS the client sends no hello: the server's socket ends in its
    // handshake.
    void socketWithoutDataIsDropped_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("disconnects");
        QTest::addColumn<QString>("line");
        for (bool tls : {false, true}) {
            const char *mode = tls ? "tls" : "plain";
            QTest::addRow("%s silent", mode) << tls << false << QStringLiteral("Timed out");
            QTest::addRow("%s disconnects first", mode) << tls << true << QStringLiteral("Disconnected");
        }
    }
    void socketWithoutDataIsDropped()
    {
        QFETCH(bool, tls);
        QFETCH(bool, disconnects);
        QFETCH(QString, line);
        ReceiverFixture fixture(tls, 300);
        test_support::LogCapture capture;
        QSslSocket client;
        connectClient(&client, false, fixture.port());
        QTRY_VERIFY(fixture.receiver());
        if (disconnects)
            client.disconnectFromHost();
        else
            QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
        QTRY_VERIFY(fixture.receiver().isNull());
        QTRY_COMPARE(fixture.liveSocketCount(), 0);
        QCOMPARE(capture.matching(line).size(), 1);
        QCOMPARE(capture.matching(line).first().type, QtDebugMsg);
        QCOMPARE(capture.matching(disconnects ? QStringLiteral("Timed out") : QStringLiteral("Disconnected")).size(),
                 0);
        QCOMPARE(fixture.connectionCount(), 0);
        QVERIFY(fixture.httpSockets().empty());
    }

    // A TLS socket must bring its ClientHello within a time of its own,
    // shorter than the one for the first bytes; one that shook hands has the
    // full time for its first bytes.
    void clientHelloHasItsOwnDeadline_data()
    {
        QTest::addColumn<bool>("handshakes");
        QTest::newRow("silent") << false;
        QTest::newRow("shakes hands, then silent") << true;
    }
    void clientHelloHasItsOwnDeadline()
    {
        QFETCH(bool, handshakes);
        const int clientHelloTimeoutMs = 300;
        ReceiverFixture fixture(true, 60000, clientHelloTimeoutMs);
        test_support::LogCapture capture;
        QSslSocket client;
        connectClient(&client, handshakes, fixture.port());
        QTRY_VERIFY(fixture.receiver());
        if (!handshakes) {
            QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
            QTRY_VERIFY(fixture.receiver().isNull());
            QCOMPARE(capture.matching(QStringLiteral("Timed out")).size(), 1);
            QTRY_COMPARE(fixture.liveSocketCount(), 0);
            return;
        }
        QTRY_VERIFY(client.isEncrypted());
        QTest::qWait(3 * clientHelloTimeoutMs);
        QVERIFY(fixture.receiver());
        QCOMPARE(client.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(capture.matching(QStringLiteral("Timed out")).size(), 0);
    }

    // Through the server's own listener: the TLS handshake and the first
    // bytes' reading need no main thread, which gets the socket once it runs
    // again. The client starts its handshake only after the accept (the main
    // thread's), and the main thread runs nothing until the client has sent.
    void handshakeAndFirstBytesWhileMainThreadIsBlocked_data()
    {
        QTest::addColumn<QByteArray>("firstBytes");
        QTest::addColumn<bool>("isHttp");
        QTest::newRow("web API") << QByteArray("GET / HTTP/1.1\r\n") << true;
        QTest::newRow("binary protocol") << pingFrame() << false;
    }
    void handshakeAndFirstBytesWhileMainThreadIsBlocked()
    {
        QFETCH(QByteArray, firstBytes);
        QFETCH(bool, isHttp);
        engine_test::EngineFixture engine(engine_test::sqliteStorage);
        QVERIFY(engine.open());
        ServerFixture fixture(TcpSocketWorker::DefaultPingTimeoutMs, engine.engine());
        std::vector<std::unique_ptr<QTcpSocket>> httpSockets;
        connect(fixture.server(), &TolvarServer::httpRequest, fixture.server(),
                [&httpSockets](QTcpSocket *socket) { httpSockets.emplace_back(socket); });
        BlockingTlsClient client(fixture.port(), firstBytes);
        QVERIFY(client.waitForConnected());
        // The place is taken at the accept.
        QTRY_COMPARE(fixture.server()->preLoginConnectionLimiter()->count(), 1);

        client.go();
        QVERIFY(client.waitForSent());

        if (isHttp) {
            QTRY_COMPARE(int(httpSockets.size()), 1);
            QTcpSocket *socket = httpSockets.front().get();
            QCOMPARE(socket->thread(), QThread::currentThread());
            QTRY_VERIFY(socket->canReadLine());
            QCOMPARE(socket->readLine(), firstBytes);
            QVERIFY(fixture.connections().isEmpty());
        } else {
            QTRY_COMPARE(fixture.receivedTexts(), QStringList {ping.toString()});
            QCOMPARE(fixture.connections().size(), 1);
            QVERIFY(socketIsOnWorkerThread(fixture.connections().first()));
            QVERIFY(httpSockets.empty());
        }
    }

    // A server that ends while a socket is still undecided closes it (and the
    // leak check finds nothing left of it).
    void serverEndingFirstClosesUndecidedSocket_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("plain") << false;
        QTest::newRow("tls, in the handshake") << true;
    }
    void serverEndingFirstClosesUndecidedSocket()
    {
        QFETCH(bool, tls);
        ReceiverFixture fixture(tls);
        QSslSocket client;
        connectClient(&client, false, fixture.port());
        QTRY_VERIFY(fixture.receiver());
        QTRY_COMPARE(fixture.liveSocketCount(), 1);
        fixture.endServer();
        QTRY_COMPARE(fixture.liveSocketCount(), 0);
        QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(fixture.connectionCount(), 0);
    }
};

TOLVAR_TEST_CLASS(TcpSocketReceiverTest)
#include "tst_tcp_socket_receiver.moc"
