#include "test_support/log_capture.h"
#include "test_support/test_certificate.h"
#include "test_support/test_registry.h"
#include "vudov_network/tcp_listener.h"
#include "vudov_network/tls_server_context.h"
#include "vudov_network/tls_socket.h"
#include "vudov_network/tls_socket_face.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

using test_support::testCertificate;

namespace {

constexpr int HandshakeTimeoutMs = 30000;
// Far beyond what the kernel's socket buffers take at once.
constexpr int LargePayloadSize = 8 * 1024 * 1024;
// Lowered on the server's socket so that writes meet a full kernel buffer.
constexpr int SmallSocketBufferSize = 4096;
// The greeting each accepted connection is sent, so that clients have read
// something (the TLS 1.3 tickets come before it).
const QByteArray Greeting("hello");
// onWritable calls that a socket whose peer reset may take before it ends:
// the last sends of pending records as the kernel's buffers fill, then the
// one that fails. A socket that retries a reset peer makes thousands.
constexpr qint64 MaxWakeupsAfterReset = 8;

QByteArray payload(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 251);
    return bytes;
}

// The listener under test, with every accepted socket kept and counted.
class Server : public QObject {
public:
    explicit Server(bool greets = false)
        : m_listener(HostPort(QStringLiteral("127.0.0.1"), 0), testCertificate().certificate(), testCertificate().key())
    {
        connect(&m_listener, &TcpListener::newConnection, this, [this, greets](QTcpSocket *socket) {
            sockets.emplace_back(socket);
            if (onNewSocket)
                onNewSocket(qobject_cast<TlsSocket *>(socket));
            if (greets)
                socket->write(Greeting);
        });
    }
    quint16 port() const { return m_listener.serverPort(); }
    TlsSocket *last() const { return sockets.empty() ? nullptr : qobject_cast<TlsSocket *>(sockets.back().get()); }

    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    // Called for each accepted socket before its handshake runs.
    std::function<void(TlsSocket *)> onNewSocket;

private:
    TcpListener m_listener;
};

void connectQtClient(QSslSocket *client, quint16 port, QSsl::SslProtocol protocol,
                     const QByteArray &sessionTicket = QByteArray())
{
    QSslConfiguration configuration = client->sslConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    configuration.setProtocol(protocol);
    configuration.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    if (!sessionTicket.isEmpty())
        configuration.setSessionTicket(sessionTicket);
    client->setSslConfiguration(configuration);
    client->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
}

// A client thread's writes to a server that has given up fail with EPIPE
// instead of ending the test program.
void blockSigpipe()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// A TCP connection to the server on 127.0.0.1; -1 when it cannot connect.
int connectedDescriptor(quint16 port, int receiveBufferSize = 0)
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBufferSize > 0)
        ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &receiveBufferSize, sizeof receiveBufferSize);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(descriptor, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// A blocking OpenSSL client, where Qt's cannot tell what is asked: whether
// a session was resumed, and whether the server requested a certificate.
class OpenSslClient {
public:
    explicit OpenSslClient(int version)
        : m_context(SSL_CTX_new(TLS_client_method()))
    {
        SSL_CTX_set_min_proto_version(m_context, version);
        SSL_CTX_set_max_proto_version(m_context, version);
        SSL_CTX_set_verify(m_context, SSL_VERIFY_NONE, nullptr);
        SSL_CTX_set_app_data(m_context, &m_certificateRequests);
        SSL_CTX_set_client_cert_cb(m_context, [](SSL *ssl, X509 **, EVP_PKEY **) {
            ++*static_cast<std::atomic<int> *>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
            return 0;
        });
    }
    ~OpenSslClient()
    {
        SSL_SESSION_free(m_session);
        SSL_CTX_free(m_context);
    }

    struct Result {
        bool handshook = false;
        bool greeted = false;
        bool resumed = false;
    };

    // Connects, reads the greeting, keeps the session and closes; the server
    // runs in this thread's event loop meanwhile.
    Result connectOnce(quint16 port, bool presentSession)
    {
        std::future<Result> done =
            std::async(std::launch::async, [this, port, presentSession] { return run(port, presentSession); });
        if (!QTest::qWaitFor([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                             HandshakeTimeoutMs))
            qFatal("The OpenSSL client did not end");
        return done.get();
    }

    int certificateRequests() const { return m_certificateRequests; }
    // The ticket of the session kept from the last connection.
    QByteArray ticket() const
    {
        const unsigned char *bytes = nullptr;
        size_t size = 0;
        if (m_session != nullptr)
            SSL_SESSION_get0_ticket(m_session, &bytes, &size);
        return QByteArray(reinterpret_cast<const char *>(bytes), int(size));
    }

private:
    Result run(quint16 port, bool presentSession)
    {
        blockSigpipe();
        Result result;
        const int descriptor = connectedDescriptor(port);
        if (descriptor < 0)
            return result;
        SSL *ssl = SSL_new(m_context);
        SSL_set_fd(ssl, descriptor);
        if (presentSession && m_session != nullptr)
            SSL_set_session(ssl, m_session);
        result.handshook = SSL_connect(ssl) == 1;
        char greeting[16];
        result.greeted = result.handshook && SSL_read(ssl, greeting, Greeting.size()) == Greeting.size()
                         && QByteArray(greeting, Greeting.size()) == Greeting;
        result.resumed = SSL_session_reused(ssl) == 1;
        SSL_SESSION_free(m_session);
        m_session = SSL_get1_session(ssl);
        SSL_shutdown(ssl);
        SSL_free(ssl);
        ::close(descriptor);
        return result;
    }

    SSL_CTX *m_context;
    SSL_SESSION *m_session = nullptr;
    std::atomic<int> m_certificateRequests {0};
};

// TLS sockets over a context of the test's own, each greeting its client.
class ContextServer : public QTcpServer {
public:
    explicit ContextServer(std::shared_ptr<TlsServerContext> context)
        : m_context(std::move(context))
    {
        listen(QHostAddress::LocalHost);
    }

    std::vector<std::unique_ptr<TlsSocket>> sockets;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto socket = std::make_unique<TlsSocket>(m_context);
        if (!socket->setSocketDescriptor(descriptor)) {
            ::close(int(descriptor));
            return;
        }
        socket->startServerEncryption();
        socket->write(Greeting);
        sockets.push_back(std::move(socket));
    }

private:
    std::shared_ptr<TlsServerContext> m_context;
};

// Closes with an RST instead of a FIN.
void resetConnection(int descriptor)
{
    const linger immediately {1, 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &immediately, sizeof immediately);
    ::close(descriptor);
}

// A socket whose peer reset, with writability wakeups counted from `before`:
// it ends once, within MaxWakeupsAfterReset of them, unconnected and with
// nothing left to write. A failure returns here; the caller checks
// QTest::currentTestFailed().
void checkEndedAfterReset(TlsSocket *socket, const int &disconnections, qint64 before)
{
    QTRY_VERIFY_WITH_TIMEOUT(disconnections > 0 || socket->writeWakeups() - before > 1000, HandshakeTimeoutMs);
    QCOMPARE(disconnections, 1);
    QVERIFY2(socket->writeWakeups() - before <= MaxWakeupsAfterReset,
             QByteArray::number(socket->writeWakeups() - before).constData());
    QCOMPARE(socket->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(socket->encryptedBytesToWrite(), qint64(0));
}

// A TLS 1.3 client in a thread of its own that handshakes, then waits for
// the test's word, then resets its connection without reading anything.
class ResettingClient {
public:
    explicit ResettingClient(quint16 port, int receiveBufferSize = 0)
        : m_context(SSL_CTX_new(TLS_client_method()))
    {
        SSL_CTX_set_min_proto_version(m_context, TLS1_3_VERSION);
        SSL_CTX_set_verify(m_context, SSL_VERIFY_NONE, nullptr);
        m_done = std::async(std::launch::async, [this, port, receiveBufferSize] {
            blockSigpipe();
            const int descriptor = connectedDescriptor(port, receiveBufferSize);
            if (descriptor < 0)
                return false;
            SSL *ssl = SSL_new(m_context);
            SSL_set_fd(ssl, descriptor);
            const bool handshook = SSL_connect(ssl) == 1;
            m_handshook.set_value(handshook);
            m_reset.get_future().wait();
            resetConnection(descriptor);
            SSL_free(ssl);
            return handshook;
        });
    }
    ~ResettingClient()
    {
        reset();
        m_done.wait();
        SSL_CTX_free(m_context);
    }

    // Whether the client's handshake ended well, once it has ended.
    std::shared_future<bool> handshook() { return m_handshookFuture; }
    void reset()
    {
        if (!m_resetSent) {
            m_resetSent = true;
            m_reset.set_value();
        }
    }
    // Waits, without running the event loop, until the connection is reset.
    bool waitUntilReset()
    {
        return m_done.wait_for(std::chrono::milliseconds(HandshakeTimeoutMs)) == std::future_status::ready;
    }

private:
    SSL_CTX *m_context;
    std::promise<bool> m_handshook;
    std::shared_future<bool> m_handshookFuture = m_handshook.get_future().share();
    std::promise<void> m_reset;
    bool m_resetSent = false;
    std::future<bool> m_done;
};

bool isReady(const std::shared_future<bool> &future)
{
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace

class TlsSocketTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(!testCertificate().isNull()); }

    void carriesDataBothWaysUnderBackpressure_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("size");
        QTest::newRow("TLS 1.2, small") << int(QSsl::TlsV1_2) << 100;
        QTest::newRow("TLS 1.2, large") << int(QSsl::TlsV1_2) << LargePayloadSize;
        QTest::newRow("TLS 1.3, small") << int(QSsl::TlsV1_3) << 100;
        QTest::newRow("TLS 1.3, large") << int(QSsl::TlsV1_3) << LargePayloadSize;
    }
    void carriesDataBothWaysUnderBackpressure()
    {
        QFETCH(int, protocol);
        QFETCH(int, size);
        Server server;
        QSslSocket client;
        connectQtClient(&client, server.port(), QSsl::SslProtocol(protocol));
        QTRY_VERIFY_WITH_TIMEOUT(server.last() != nullptr && server.last()->isEncrypted() && client.isEncrypted(),
                                 HandshakeTimeoutMs);
        TlsSocket *socket = server.last();
        QVERIFY(tls_socket_face::isEncryptedConnection(socket));
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(socket->peerPort(), client.localPort());
        QCOMPARE(socket->localPort(), server.port());
        QCOMPARE(socket->peerAddress(), client.localAddress());
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, SmallSocketBufferSize);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QCOMPARE(socket->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);

        qint64 plainWritten = 0;
        qint64 encryptedWritten = 0;
        connect(socket, &QIODevice::bytesWritten, this, [&](qint64 bytes) { plainWritten += bytes; });
        tls_socket_face::connectEncryptedBytesWritten(socket, this, [&](qint64 bytes) { encryptedWritten += bytes; });
        const QByteArray reply = payload(size);
        QCOMPARE(socket->write(reply), qint64(size));
        QCOMPARE(socket->bytesToWrite(), qint64(size));
        QByteArray received;
        QTRY_VERIFY_WITH_TIMEOUT((received += client.readAll()).size() >= size, HandshakeTimeoutMs);
        QCOMPARE(received, reply);
        QTRY_COMPARE(socket->bytesToWrite(), qint64(0));
        QCOMPARE(plainWritten, qint64(size));
        // Each record adds its header and tag.
        QVERIFY2(encryptedWritten > plainWritten, qPrintable(QString::number(encryptedWritten)));

        const QByteArray request = payload(size / 2 + 1);
        client.write(request);
        QByteArray read;
        QTRY_VERIFY_WITH_TIMEOUT((read += socket->readAll()).size() >= request.size(), HandshakeTimeoutMs);
        QCOMPARE(read, request);
        // Drained both ways: an idle connection's buffers hold nothing.
        QCOMPARE(socket->readBufferCapacity(), 0);
        QCOMPARE(socket->writeBufferCapacity(), 0);
    }

    void readBufferSizeHoldsTheClientBack()
    {
        Server server;
        QSslSocket client;
        connectQtClient(&client, server.port(), QSsl::TlsV1_3);
        QTRY_VERIFY_WITH_TIMEOUT(server.last() != nullptr && server.last()->isEncrypted(), HandshakeTimeoutMs);
        TlsSocket *socket = server.last();
        constexpr qint64 Bound = 64 * 1024;
        socket->setReadBufferSize(Bound);
        const QByteArray request = payload(LargePayloadSize);
        client.write(request);
        QTRY_VERIFY(socket->bytesAvailable() >= Bound);
        QTest::qWait(50);
        QCOMPARE(socket->bytesAvailable(), Bound);
        QByteArray read;
        QTRY_VERIFY_WITH_TIMEOUT((read += socket->read(Bound / 4)).size() >= request.size(), HandshakeTimeoutMs);
        QCOMPARE(read, request);
    }

    // Bytes that piled up while the thread was busy are read a bounded
    // piece at a time, the event loop running in between.
    void readsABoundedPiecePerTurn()
    {
        Server server;
        QSslSocket client;
        connectQtClient(&client, server.port(), QSsl::TlsV1_3);
        QTRY_VERIFY_WITH_TIMEOUT(server.last() != nullptr && server.last()->isEncrypted(), HandshakeTimeoutMs);
        TlsSocket *socket = server.last();
        qint64 firstRead = -1;
        connect(socket, &QIODevice::readyRead, this, [&] {
            if (firstRead < 0)
                firstRead = socket->bytesAvailable();
        });
        client.write(payload(LargePayloadSize));
        // This thread does not serve the server's socket meanwhile: the
        // kernel's buffers fill up.
        for (int i = 0; i < 5; ++i)
            client.waitForBytesWritten(100);
        QTRY_VERIFY(firstRead >= 0);
        QVERIFY2(firstRead <= TlsSocket::MaxReadPerTurnBytes + TlsSocket::ReadChunkSize,
                 QByteArray::number(firstRead).constData());
        QByteArray read;
        QTRY_VERIFY_WITH_TIMEOUT((read += socket->readAll()).size() >= LargePayloadSize, HandshakeTimeoutMs);
        QCOMPARE(read, payload(LargePayloadSize));
    }

    // What is pending goes out before close_notify; abort drops it.
    void endsWithWhatIsPending_data()
    {
        QTest::addColumn<bool>("aborts");
        QTest::newRow("disconnectFromHost") << false;
        QTest::newRow("abort") << true;
    }
    void endsWithWhatIsPending()
    {
        QFETCH(bool, aborts);
        Server server;
        QSslSocket client;
        connectQtClient(&client, server.port(), QSsl::TlsV1_3);
        QTRY_VERIFY_WITH_TIMEOUT(server.last() != nullptr && server.last()->isEncrypted() && client.isEncrypted(),
                                 HandshakeTimeoutMs);
        TlsSocket *socket = server.last();
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, SmallSocketBufferSize);
        int disconnections = 0;
        connect(socket, &QAbstractSocket::disconnected, this, [&] { ++disconnections; });
        QByteArray received;
        bool clientDisconnected = false;
        connect(&client, &QIODevice::readyRead, this, [&] { received += client.readAll(); });
        connect(&client, &QAbstractSocket::disconnected, this, [&] {
            received += client.readAll();
            clientDisconnected = true;
        });
        const QByteArray reply = payload(LargePayloadSize);
        socket->write(reply);
        if (aborts)
            socket->abort();
        else
            socket->disconnectFromHost();
        QCOMPARE(socket->state(), aborts ? QAbstractSocket::UnconnectedState : QAbstractSocket::ClosingState);
        QTRY_VERIFY_WITH_TIMEOUT(clientDisconnected, HandshakeTimeoutMs);
        QCOMPARE(socket->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(disconnections, 1);
        QCOMPARE(socket->socketDescriptor(), qintptr(-1));
        if (aborts) {
            QVERIFY(received.size() < reply.size());
        } else {
            QCOMPARE(received.size(), reply.size());
            QCOMPARE(received, reply);
            // The client saw close_notify, not a cut connection.
            QCOMPARE(client.error(), QAbstractSocket::RemoteHostClosedError);
        }
    }

    void peerCloseGivesDisconnectedOnce_data()
    {
        QTest::addColumn<bool>("closeNotify");
        QTest::newRow("close_notify") << true;
        QTest::newRow("connection cut") << false;
    }
    void peerCloseGivesDisconnectedOnce()
    {
        QFETCH(bool, closeNotify);
        Server server;
        QSslSocket client;
        connectQtClient(&client, server.port(), QSsl::TlsV1_2);
        QTRY_VERIFY_WITH_TIMEOUT(server.last() != nullptr && server.last()->isEncrypted() && client.isEncrypted(),
                                 HandshakeTimeoutMs);
        TlsSocket *socket = server.last();
        int disconnections = 0;
        connect(socket, &QAbstractSocket::disconnected, this, [&] { ++disconnections; });
        client.write("last words");
        QVERIFY(client.waitForBytesWritten());
        if (closeNotify)
            client.disconnectFromHost();
        else
            client.abort();
        QTRY_COMPARE(disconnections, 1);
        QCOMPARE(socket->state(), QAbstractSocket::UnconnectedState);
        // What came before the end is still there to read.
        QCOMPARE(socket->readAll(), QByteArray("last words"));
        QTest::qWait(50);
        QCOMPARE(disconnections, 1);
    }

    // A reset socket is always writable: the socket ends at once instead
    // of retrying records that can never leave.
    void peerResetWithCiphertextPendingEndsTheSocket()
    {
        Server server;
        // A small receive window on the client, so that the server's
        // records pile up at once.
        ResettingClient client(server.port(), SmallSocketBufferSize);
        QTRY_VERIFY_WITH_TIMEOUT(isReady(client.handshook()), HandshakeTimeoutMs);
        QVERIFY(client.handshook().get());
        QTRY_VERIFY_WITH_TIMEOUT(server.last() != nullptr && server.last()->isEncrypted(), HandshakeTimeoutMs);
        TlsSocket *socket = server.last();
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, SmallSocketBufferSize);
        int disconnections = 0;
        connect(socket, &QAbstractSocket::disconnected, this, [&] { ++disconnections; });
        // Every plaintext byte encrypted, and records left that the kernel
        // does not take: the state in which nothing but writability wakes
        // the socket.
        const QByteArray chunk = payload(TlsSocket::ReadChunkSize);
        for (int i = 0; i < 1000 && socket->encryptedBytesToWrite() == 0; ++i) {
            socket->write(chunk);
            QTRY_COMPARE_WITH_TIMEOUT(socket->bytesToWrite(), qint64(0), HandshakeTimeoutMs);
        }
        QVERIFY(socket->encryptedBytesToWrite() > 0);
        const qint64 before = socket->writeWakeups();
        client.reset();
        QVERIFY(client.waitUntilReset());
        checkEndedAfterReset(socket, disconnections, before);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(socket->socketDescriptor(), qintptr(-1));
        QTest::qWait(50);
        QCOMPARE(disconnections, 1);
    }

    // The server's TLS 1.3 ticket goes out after the client's Finished; a
    // client that resets right after it leaves the ticket unsendable, which
    // OpenSSL does not count as a failure of the handshake.
    void clientResetRightAfterItsFinishedEndsTheSocket()
    {
        test_support::LogCapture capture;
        Server server;
        std::unique_ptr<ResettingClient> client;
        TlsSocket *socket = nullptr;
        int disconnections = 0;
        bool parked = false;
        server.onNewSocket = [&](TlsSocket *accepted) {
            socket = accepted;
            connect(accepted, &QAbstractSocket::disconnected, this, [&] { ++disconnections; });
            // The server's flight has gone out: hold this thread until the
            // client has sent its Finished and reset, so that both are
            // there when the server reads next.
            tls_socket_face::connectEncryptedBytesWritten(accepted, this, [&](qint64) {
                if (parked)
                    return;
                parked = true;
                QVERIFY(client->handshook().wait_for(std::chrono::milliseconds(HandshakeTimeoutMs))
                        == std::future_status::ready);
                client->reset();
                QVERIFY(client->waitUntilReset());
            });
        };
        client = std::make_unique<ResettingClient>(server.port());
        QTRY_VERIFY_WITH_TIMEOUT(parked, HandshakeTimeoutMs);
        QVERIFY(client->handshook().get());
        const qint64 before = socket->writeWakeups();
        checkEndedAfterReset(socket, disconnections, before);
        if (QTest::currentTestFailed())
            return;
        // A peer gone is no failed handshake: nothing for the log.
        QCOMPARE(capture.matching(QStringLiteral("Error during SSL handshake")).size(), 0);
    }

    // What a slot does during the handshake's progress signal leaves the
    // handshake's own answer alone.
    void handshakeSurvivesASlotThatTouchesOpenSsl()
    {
        Server server(true);
        server.onNewSocket = [this](TlsSocket *accepted) {
            tls_socket_face::connectEncryptedBytesWritten(accepted, this, [accepted](qint64) {
                if (accepted->isEncrypted())
                    return;
                ERR_raise(ERR_LIB_USER, ERR_R_INTERNAL_ERROR);
                errno = ECONNRESET;
            });
        };
        OpenSslClient client(TLS1_3_VERSION);
        const OpenSslClient::Result result = client.connectOnce(server.port(), false);
        ERR_clear_error();
        QVERIFY2(server.last()->isEncrypted(), qPrintable(server.last()->errorString()));
        QVERIFY(result.handshook && result.greeted);
    }

    // A returning client resumes through the shared context's tickets, with
    // no signature of the server's key.
    void resumesAPresentedSession_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("presentsSession");
        QTest::newRow("TLS 1.2, fresh") << int(TLS1_2_VERSION) << false;
        QTest::newRow("TLS 1.2, resumed") << int(TLS1_2_VERSION) << true;
        QTest::newRow("TLS 1.3, fresh") << int(TLS1_3_VERSION) << false;
        QTest::newRow("TLS 1.3, resumed") << int(TLS1_3_VERSION) << true;
    }
    void resumesAPresentedSession()
    {
        QFETCH(int, version);
        QFETCH(bool, presentsSession);
        Server server(true);
        OpenSslClient client(version);
        const OpenSslClient::Result first = client.connectOnce(server.port(), false);
        QVERIFY(first.handshook && first.greeted);
        QVERIFY(!first.resumed);
        const OpenSslClient::Result second = client.connectOnce(server.port(), presentsSession);
        QVERIFY(second.handshook && second.greeted);
        QCOMPARE(second.resumed, presentsSession);
        QCOMPARE(server.sockets.size(), size_t(2));
        auto *socket = qobject_cast<TlsSocket *>(server.sockets.back().get());
        QVERIFY(socket != nullptr);
        QCOMPARE(socket->isSessionResumed(), presentsSession);
    }

    // A new ticket key every interval; the keys before it resume their
    // tickets until those are past their lifetime, and renew them.
    void resumesTicketsOfEarlierKeysForTheirLifetime_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<qint64>("laterMs");
        QTest::addColumn<bool>("resumed");
        constexpr qint64 Rotation = TlsTicketKeySchedule::DefaultTicketKeyRotationIntervalMs;
        constexpr qint64 Lifetime = TlsTicketKeySchedule::DefaultTicketLifetimeMs;
        for (int version : {TLS1_2_VERSION, TLS1_3_VERSION}) {
            const QByteArray name = version == TLS1_2_VERSION ? "TLS 1.2, " : "TLS 1.3, ";
            QTest::newRow(name + "current key") << version << Rotation - 1 << true;
            QTest::newRow(name + "previous key") << version << Rotation << true;
            QTest::newRow(name + "key two intervals old") << version << 2 * Rotation << true;
            QTest::newRow(name + "last moment of the lifetime") << version << Rotation + Lifetime - 1 << true;
            QTest::newRow(name + "past the lifetime") << version << Rotation + Lifetime << false;
        }
    }
    void resumesTicketsOfEarlierKeysForTheirLifetime()
    {
        QFETCH(int, version);
        QFETCH(qint64, laterMs);
        QFETCH(bool, resumed);
        std::atomic<qint64> nowUtcMillis {1767225600000};
        TlsTicketKeySchedule schedule;
        schedule.nowUtcMillis = [&nowUtcMillis] { return nowUtcMillis.load(); };
        QString errorText;
        const std::shared_ptr<TlsServerContext> context =
            TlsServerContext::create(testCertificate().certificate(), testCertificate().key(), &errorText, schedule);
        QVERIFY2(context, qPrintable(errorText));
        ContextServer server(context);
        QVERIFY(server.isListening());
        OpenSslClient client(version);
        const OpenSslClient::Result first = client.connectOnce(server.serverPort(), false);
        QVERIFY(first.handshook && first.greeted);
        const QByteArray firstTicket = client.ticket();
        QVERIFY(!firstTicket.isEmpty());
        // Each key makes tickets for one interval; walking the clock one
        // interval at a time makes every key on the way.
        for (qint64 step = TlsTicketKeySchedule::DefaultTicketKeyRotationIntervalMs; step < laterMs;
             step += TlsTicketKeySchedule::DefaultTicketKeyRotationIntervalMs) {
            nowUtcMillis += TlsTicketKeySchedule::DefaultTicketKeyRotationIntervalMs;
            OpenSslClient passing(version);
            QVERIFY(passing.connectOnce(server.serverPort(), false).handshook);
        }
        nowUtcMillis = 1767225600000 + laterMs;
        const OpenSslClient::Result second = client.connectOnce(server.serverPort(), true);
        QVERIFY(second.handshook && second.greeted);
        QCOMPARE(second.resumed, resumed);
        QCOMPARE(server.sockets.back()->isSessionResumed(), resumed);
        // TLS 1.2 sends a ticket on resumption only to renew it: the one of
        // a key no longer current.
        const bool renewed = resumed && laterMs >= TlsTicketKeySchedule::DefaultTicketKeyRotationIntervalMs;
        if (version == TLS1_2_VERSION && resumed)
            QCOMPARE(client.ticket() != firstTicket, renewed);
    }

    // A client that resumes each connection from the one before resumes
    // every one. A TLS 1.3 client may use a ticket once (OpenSSL's does when
    // it keeps a session cache), so over TLS 1.3 each resumption brings a
    // new ticket; over TLS 1.2 the current key's ticket stays.
    void resumesEveryConnectionInARow_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("renewed");
        QTest::newRow("TLS 1.2") << TLS1_2_VERSION << false;
        QTest::newRow("TLS 1.3") << TLS1_3_VERSION << true;
    }
    void resumesEveryConnectionInARow()
    {
        QFETCH(int, version);
        QFETCH(bool, renewed);
        QString errorText;
        const std::shared_ptr<TlsServerContext> context =
            TlsServerContext::create(testCertificate().certificate(), testCertificate().key(), &errorText);
        QVERIFY2(context, qPrintable(errorText));
        ContextServer server(context);
        QVERIFY(server.isListening());
        OpenSslClient client(version);
        QVERIFY(client.connectOnce(server.serverPort(), false).handshook);
        QList<bool> resumed;
        QList<bool> newTickets;
        for (int i = 0; i < 4; ++i) {
            const QByteArray before = client.ticket();
            resumed << client.connectOnce(server.serverPort(), true).resumed;
            newTickets << (client.ticket() != before);
        }
        QCOMPARE(resumed, (QList<bool> {true, true, true, true}));
        QCOMPARE(newTickets, (QList<bool> {renewed, renewed, renewed, renewed}));
    }

    void resumesAQtClientsTicket()
    {
        Server server(true);
        QByteArray ticket;
        {
            QSslSocket client;
            connectQtClient(&client, server.port(), QSsl::TlsV1_2);
            QTRY_VERIFY_WITH_TIMEOUT(client.bytesAvailable() >= Greeting.size(), HandshakeTimeoutMs);
            ticket = client.sslConfiguration().sessionTicket();
        }
        QVERIFY(!ticket.isEmpty());
        QSslSocket again;
        connectQtClient(&again, server.port(), QSsl::TlsV1_2, ticket);
        QTRY_VERIFY_WITH_TIMEOUT(again.bytesAvailable() >= Greeting.size(), HandshakeTimeoutMs);
        QCOMPARE(server.sockets.size(), size_t(2));
        QVERIFY(server.last()->isSessionResumed());
        QCOMPARE(again.readAll(), Greeting);
    }

    void asksNoClientForACertificate_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("TLS 1.2") << int(TLS1_2_VERSION);
        QTest::newRow("TLS 1.3") << int(TLS1_3_VERSION);
    }
    void asksNoClientForACertificate()
    {
        QFETCH(int, version);
        Server server(true);
        OpenSslClient client(version);
        const OpenSslClient::Result result = client.connectOnce(server.port(), false);
        QVERIFY(result.handshook && result.greeted);
        QCOMPARE(client.certificateRequests(), 0);
    }

    void worksAfterMoveToThread()
    {
        Server server;
        QSslSocket client;
        connectQtClient(&client, server.port(), QSsl::TlsV1_3);
        QTRY_VERIFY_WITH_TIMEOUT(server.last() != nullptr && server.last()->isEncrypted() && client.isEncrypted(),
                                 HandshakeTimeoutMs);
        QTcpSocket *socket = server.sockets.back().release();
        QThread worker;
        worker.start();
        // The worker's copy echoes what it reads.
        connect(socket, &QIODevice::readyRead, socket, [socket] { socket->write(socket->readAll()); });
        socket->moveToThread(&worker);
        const QByteArray ping = payload(200000);
        client.write(ping);
        QByteArray echoed;
        QTRY_VERIFY_WITH_TIMEOUT((echoed += client.readAll()).size() >= ping.size(), HandshakeTimeoutMs);
        QCOMPARE(echoed, ping);
        QVERIFY(QMetaObject::invokeMethod(
            socket, [socket] { socket->moveToThread(QCoreApplication::instance()->thread()); },
            Qt::BlockingQueuedConnection));
        QCOMPARE(socket->thread(), QThread::currentThread());
        client.write("back");
        QTRY_VERIFY(client.bytesAvailable() >= 4);
        QCOMPARE(client.readAll(), QByteArray("back"));
        worker.quit();
        worker.wait();
        delete socket;
        QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
    }

    // Whatever a client sends instead of a hello ends its connection, with
    // the reason logged.
    void handshakeFailureEndsTheConnection_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain HTTP") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n") << "http request";
        QTest::newRow("frame bytes") << QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08garbage", 15)
                                     << "Error during SSL handshake";
        QTest::newRow("record header, then nothing")
            << QByteArray("\x16\x03\x01\x00\x80\x01", 6) << "The remote host closed the connection";
        QTest::newRow("nothing") << QByteArray() << "The remote host closed the connection";
    }
    void handshakeFailureEndsTheConnection()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QString, logged);
        test_support::LogCapture capture;
        Server server;
        QTcpSocket client;
        client.connectToHost(QStringLiteral("127.0.0.1"), server.port());
        QTRY_VERIFY(server.last() != nullptr);
        TlsSocket *socket = server.last();
        int disconnections = 0;
        connect(socket, &QAbstractSocket::disconnected, this, [&] { ++disconnections; });
        client.write(sent);
        QVERIFY(client.waitForBytesWritten() || sent.isEmpty());
        if (sent.isEmpty() || sent.startsWith('\x16'))
            client.disconnectFromHost();
        QTRY_COMPARE(disconnections, 1);
        QCOMPARE(socket->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(socket->error(), QAbstractSocket::SslHandshakeFailedError);
        QVERIFY(!socket->isEncrypted());
        QCOMPARE(socket->socketDescriptor(), qintptr(-1));
        const QList<test_support::CapturedLog> lines = capture.matching(QStringLiteral("Error during SSL handshake"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().message.contains(logged), qPrintable(lines.first().message));
        QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
    }
};

TOLVAR_TEST_CLASS(TlsSocketTest)
#include "tst_tls_socket.moc"
