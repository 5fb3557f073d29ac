#include "tolvar_server_core/tolvar_server.h"

#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/directory_server_synchronizer.h"
#include "tolvar_server_core/impl/meta_types.h"
#include "vudov_network/tcp_listener.h"

#include <QDateTime>
#include <QSslCertificate>
#include <QSslKey>

TolvarServer::TolvarServer(const HostPort &hostPort, bool isCloudModeEnabled, Engine *engine,
                           AttachmentStorage *attachmentStorage, QObject *parent)
    : QObject(parent)
    , m_startTimeInMillis(QDateTime::currentMSecsSinceEpoch())
    , m_hostPort(hostPort)
    , m_isCloudModeEnabled(isCloudModeEnabled)
    , m_engine(engine)
    , m_attachmentStorage(attachmentStorage)
    , m_connectionPool(new ConnectionPool(this))
{
    tolvar_server_core_impl::registerMetaTypes();
    // The socket-level tests run a server without an engine.
    if (m_engine != nullptr)
        new DirectoryServerSynchronizer(m_engine, this);
    connect(m_connectionPool, &ConnectionPool::networkMessage, this, &TolvarServer::onNetworkMessage);
}

TolvarServer::~TolvarServer()
{
    delete m_connectionPool;
}

HostPort TolvarServer::hostPort() const
{
    if (m_tcpListener != nullptr && m_tcpListener->isListening())
        return HostPort(m_tcpListener->serverAddress().toString(), m_tcpListener->serverPort());
    return m_hostPort;
}

void TolvarServer::restart()
{
    const HostPort bound = hostPort();
    delete m_tcpListener;
    m_tcpListener = new TcpListener(bound, QSslCertificate(), QSslKey(), this);
    connect(m_tcpListener, &TcpListener::newConnection, this, &TolvarServer::onNewConnection);
}

void TolvarServer::onNewConnection(QTcpSocket *tcpSocket)
{
    m_connectionPool->createConnection(tcpSocket);
}

void TolvarServer::onNetworkMessage(const client_server_protocol::NetworkMessage &networkMessage,
                                    Connection *connection)
{
    emit this->networkMessage(networkMessage, connection);
}
