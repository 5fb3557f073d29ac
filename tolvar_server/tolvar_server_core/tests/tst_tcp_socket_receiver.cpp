#include "server_core_testing/server_fixture.h"

#include "client_server_protocol/ping_request.h"
#include "test_support/log_capture.h"
#include "test_support/test_certificate.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/tcp_socket_receiver.h"
#include "vudov_core/data_frame.h"
#include "vudov_network/tcp_listener.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QTest>

#include <memory>
#include <vector>

using namespace client_server_protocol;
using test_support::testCertificate;
using tolvar_server_core_test::WorkerWatch;

namespace {

const PingRequest ping(7, 1700000000000, 3);

QByteArray pingFrame()
{
    return DataFrame(ping.toByteArray()).toByteArray();
}

// A server that is not listening, with a listener of the test's own whose
// sockets go to a TcpSocketReceiver as the server's own listener's do. The
// web API is a stub that takes the socket and reads its request line.
class ReceiverFixture : public QObject {
    Q_OBJECT

public:
    ReceiverFixture(bool tls, int timeoutMs = TcpSocketReceiver::DefaultTimeoutMs)
        : m_server(new TolvarServer(HostPort(QStringLiteral("127.0.0.1"), 0), false, nullptr, nullptr))
        , m_workerWatch(m_server->connectionPool())
        , m_listener(HostPort(QStringLiteral("127.0.0.1"), 0),
                     tls ? testCertificate().certificate() : QSslCertificate(),
                     tls ? testCertificate().key() : QSslKey())
    {
        connect(&m_listener, &TcpListener::newConnection, this, [this, timeoutMs](QTcpSocket *socket) {
            m_accepted = socket;
            m_receiver = new TcpSocketReceiver(socket, m_server.get(), timeoutMs);
        });
        connect(m_server.get(), &TolvarServer::httpRequest, this, [this](QTcpSocket *socket) {
            m_httpSockets.emplace_back(socket);
            m_handedOverAfterReceiverWasGone = m_receiver.isNull();
        });
        connect(m_server->connectionPool(), &ConnectionPool::connectionCreated, this, [this](Connection *) {
            ++m_connectionCount;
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
    const QPointer<QTcpSocket> &accepted() const { return m_accepted; }
    const std::vector<std::unique_ptr<QTcpSocket>> &httpSockets() const { return m_httpSockets; }
    int connectionCount() const { return m_connectionCount; }
    bool handedOverAfterReceiverWasGone() const { return m_handedOverAfterReceiverWasGone; }
    const QStringList &messages() const { return m_messages; }

private:
    std::unique_ptr<TolvarServer> m_server;
    WorkerWatch m_workerWatch;
    TcpListener m_listener;
    QPointer<QTcpSocket> m_accepted;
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
        } else {
            QTRY_COMPARE(fixture.messages(), QStringList {ping.toString()});
            QCOMPARE(fixture.connectionCount(), 1);
            QVERIFY(fixture.httpSockets().empty());
        }
        QVERIFY(fixture.handedOverAfterReceiverWasGone());
        QVERIFY(fixture.accepted());
    }

    void socketWithoutDataIsDropped_data()
    {
        QTest::addColumn<bool>("disconnects");
        QTest::addColumn<QString>("line");
        QTest::newRow("silent") << false << QStringLiteral("Timed out");
        QTest::newRow("disconnects first") << true << QStringLiteral("Disconnected");
    }
    void socketWithoutDataIsDropped()
    {
        QFETCH(bool, disconnects);
        QFETCH(QString, line);
        ReceiverFixture fixture(false, 300);
        test_support::LogCapture capture;
        QSslSocket client;
        connectClient(&client, false, fixture.port());
        QTRY_VERIFY(fixture.receiver());
        if (disconnects)
            client.disconnectFromHost();
        else
            QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
        QTRY_VERIFY(fixture.receiver().isNull());
        QVERIFY(fixture.accepted().isNull());
        QCOMPARE(capture.matching(line).size(), 1);
        QCOMPARE(capture.matching(line).first().type, QtDebugMsg);
        QCOMPARE(capture.matching(disconnects ? QStringLiteral("Timed out") : QStringLiteral("Disconnected")).size(),
                 0);
        QCOMPARE(fixture.connectionCount(), 0);
        QVERIFY(fixture.httpSockets().empty());
    }

    // A server that ends while a socket is still undecided closes it (and the
    // leak check finds nothing left of it).
    void serverEndingFirstClosesUndecidedSocket()
    {
        ReceiverFixture fixture(false);
        QSslSocket client;
        connectClient(&client, false, fixture.port());
        QTRY_VERIFY(fixture.receiver());
        fixture.endServer();
        QVERIFY(fixture.accepted().isNull());
        QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(fixture.connectionCount(), 0);
    }
};

TOLVAR_TEST_CLASS(TcpSocketReceiverTest)
#include "tst_tcp_socket_receiver.moc"
