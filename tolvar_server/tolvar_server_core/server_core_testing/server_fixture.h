#pragma once

#include "client_server_protocol/network_message.h"
#include "engine/engine.h"
#include "engine/server_property_engine.h"
#include "loopback_protocol_client/loopback_protocol_client.h"
#include "test_support/test_ca.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/tcp_socket_worker.h"
#include "tolvar_server_core/tolvar_server.h"

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <functional>
#include <memory>

namespace tolvar_server_core_test {

// One message as the server's networkMessage signal gave it.
struct Received {
    QSharedPointer<client_server_protocol::NetworkMessage> message;
    Connection *connection = nullptr;
};

// Waits, as it goes, until the socket workers of every connection the pool
// made are deleted, so that no worker thread logs after the test function
// ended (Qt Test's logger must not be called then).
class WorkerWatch {
public:
    explicit WorkerWatch(ConnectionPool *pool)
        : m_destroyed(std::make_shared<std::atomic<int>>(0))
    {
        QObject::connect(pool, &ConnectionPool::connectionCreated, pool, [this](Connection *connection) {
            ++m_created;
            auto destroyed = m_destroyed;
            // No context: called in the worker's thread as it goes.
            QObject::connect(connection->tcpSocketWorker(), &QObject::destroyed, [destroyed] { ++*destroyed; });
        });
    }
    // Call once the pool is gone.
    void waitUntilAllDeleted() const
    {
        LoopbackProtocolClient::waitUntil([this] { return m_destroyed->load() >= m_created; },
                                          LoopbackProtocolClient::DefaultTimeoutMs);
    }

private:
    int m_created = 0;
    std::shared_ptr<std::atomic<int>> m_destroyed;
};

// The test CA's server certificate (for 127.0.0.1) as the configured one, so
// that a server over the engine listens without making a key of its own and
// clients can check it against the CA. Gives the engine back.
inline Engine *withTestCaCertificate(Engine *engine)
{
    const test_support::TestCa &ca = test_support::TestCa::instance();
    engine->serverPropertyEngine()->setServerSslOptions(ServerSslOptions(
        true, QString::fromUtf8(ca.serverCertificate().toPem()), QString::fromUtf8(ca.serverKey().toPem()), QString()));
    return engine;
}

// The arguments of the server probe program for the address: the server
// presents the test CA's certificate. Extra arguments follow.
inline QStringList probeArguments(const QString &hostPort, const QStringList &extra = {})
{
    const test_support::TestCa &ca = test_support::TestCa::instance();
    return QStringList {hostPort, ca.serverCertificatePath(), ca.serverKeyPath()} + extra;
}

// A server on 127.0.0.1 port 0 with a slot that records every message and
// may answer it, and the connections it created in order. Its clients reach
// the connection pool straight from a listener of the fixture's own, as the
// socket receiver hands them over, so that a silent client becomes a
// connection too; connectClientThroughServer takes the server's own road,
// over TLS with the test CA's certificate, which needs an engine.
class ServerFixture : public QObject {
    Q_OBJECT

public:
    using Answer = std::function<void(const client_server_protocol::NetworkMessage &, Connection *)>;

    explicit ServerFixture(qint64 pingTimeoutMs = TcpSocketWorker::DefaultPingTimeoutMs, Engine *engine = nullptr,
                           AttachmentStorage *attachmentStorage = nullptr)
        : m_server(new TolvarServer(HostPort(QStringLiteral("127.0.0.1"), 0), false,
                                    engine == nullptr ? nullptr : withTestCaCertificate(engine), attachmentStorage))
    {
        m_poolListener.listen(QHostAddress::LocalHost);
        connect(&m_poolListener, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_poolListener.nextPendingConnection()) {
                socket->setParent(nullptr);
                m_server->connectionPool()->createConnection(socket);
            }
        });
        m_workerWatch = std::make_unique<WorkerWatch>(m_server->connectionPool());
        m_server->connectionPool()->setPingTimeoutMs(pingTimeoutMs);
        connect(m_server.get(), &TolvarServer::networkMessage, this, &ServerFixture::onNetworkMessage);
        connect(m_server->connectionPool(), &ConnectionPool::connectionCreated, this,
                [this](Connection *connection) { m_connections.append(connection); });
        m_server->restart();
    }

    ~ServerFixture() override
    {
        destroyServer();
        m_workerWatch->waitUntilAllDeleted();
    }

    TolvarServer *server() const { return m_server.get(); }
    void destroyServer() { m_server.reset(); }
    quint16 port() const { return m_server->hostPort().port(); }
    void setAnswer(const Answer &answer) { m_answer = answer; }
    const QList<Received> &received() const { return m_received; }
    QStringList receivedTexts() const
    {
        QStringList texts;
        for (const Received &received : m_received)
            texts << received.message->toString();
        return texts;
    }
    const QList<Connection *> &connections() const { return m_connections; }

    // A client connected to the server, with its Connection once the pool
    // made it; null (and a failed QVERIFY in the caller) otherwise.
    std::unique_ptr<LoopbackProtocolClient> connectClient(Connection **connection = nullptr)
    {
        return connectClientTo(m_poolListener.serverPort(), false, QByteArray(), connection);
    }
    // Through the server's listener and socket receiver, which needs the
    // client's first bytes to make a connection.
    std::unique_ptr<LoopbackProtocolClient> connectClientThroughServer(const QByteArray &firstBytes,
                                                                       Connection **connection = nullptr)
    {
        return connectClientTo(port(), true, firstBytes, connection);
    }

private:
    std::unique_ptr<LoopbackProtocolClient> connectClientTo(quint16 listenerPort, bool tls,
                                                            const QByteArray &firstBytes, Connection **connection)
    {
        const int before = m_connections.size();
        auto client = std::make_unique<LoopbackProtocolClient>();
        if (tls)
            client->connectToHostEncrypted(QStringLiteral("127.0.0.1"), listenerPort,
                                           {test_support::TestCa::instance().caCertificate()});
        else
            client->connectToHost(QStringLiteral("127.0.0.1"), listenerPort);
        if (!client->waitForConnected())
            return nullptr;
        if (!firstBytes.isEmpty())
            client->sendRaw(firstBytes);
        if (!LoopbackProtocolClient::waitUntil([&] { return m_connections.size() > before; },
                                               LoopbackProtocolClient::DefaultTimeoutMs))
            return nullptr;
        if (connection != nullptr)
            *connection = m_connections.last();
        return client;
    }

    void onNetworkMessage(const client_server_protocol::NetworkMessage &message, Connection *connection)
    {
        m_received.append({QSharedPointer<client_server_protocol::NetworkMessage>(message.clone()), connection});
        if (m_answer)
            m_answer(message, connection);
    }

    QTcpServer m_poolListener;
    std::unique_ptr<TolvarServer> m_server;
    std::unique_ptr<WorkerWatch> m_workerWatch;
    Answer m_answer;
    QList<Received> m_received;
    QList<Connection *> m_connections;
};

// Runs the function in the connection's worker thread and waits for it.
template <typename Function>
auto onWorker(Connection *connection, Function function) -> decltype(function(connection->tcpSocketWorker()))
{
    using Result = decltype(function(connection->tcpSocketWorker()));
    Result result {};
    TcpSocketWorker *worker = connection->tcpSocketWorker();
    QMetaObject::invokeMethod(
        worker, [&] { result = function(worker); }, Qt::BlockingQueuedConnection);
    return result;
}

// Binds the connection to a session id as a login does, and waits until its
// worker reads full-size frames.
inline bool markLoggedIn(Connection *connection, const QByteArray &userSessionId = QByteArrayLiteral("session"))
{
    connection->setUserSessionId(userSessionId);
    return onWorker(connection, [](TcpSocketWorker *worker) {
        return worker->maxFrameDataLength() == TcpSocketWorker::MaxFrameDataLength;
    });
}

inline qint64 pendingOutputBytes(Connection *connection)
{
    return onWorker(connection, [](TcpSocketWorker *worker) { return worker->pendingOutputBytes(); });
}

inline int inBufferSize(Connection *connection)
{
    return onWorker(connection, [](TcpSocketWorker *worker) { return worker->inBufferSize(); });
}

} // namespace tolvar_server_core_test
