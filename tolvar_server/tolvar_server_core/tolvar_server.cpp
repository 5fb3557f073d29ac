#include "tolvar_server_core/tolvar_server.h"

#include "client_server_protocol/udp_crypt_key_changed_event.h"
#include "push_notification_sender/push_notification_sender.h"
#include "tolvar_server_core/attachment_storage.h"
#include "tolvar_server_core/call_manager.h"
#include "tolvar_server_core/can_users_change_password_change_watcher.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/connection_selector.h"
#include "tolvar_server_core/directory_server_synchronizer.h"
#include "tolvar_server_core/engine_event_handler.h"
#include "tolvar_server_core/impl/meta_types.h"
#include "tolvar_server_core/intercom_summary_manager.h"
#include "tolvar_server_core/password_check_pool.h"
#include "tolvar_server_core/peer_log_bounds.h"
#include "tolvar_server_core/pre_login_connection_limiter.h"
#include "tolvar_server_core/presence_status_manager.h"
#include "tolvar_server_core/ssl_certificate_manager.h"
#include "tolvar_server_core/tcp_socket_receiver.h"
#include "tolvar_server_core/tolvar_server_health_probe.h"
#include "tolvar_server_core/udp_datagram_processor_handler.h"
#include "tolvar_server_core/user_session_info_watcher.h"
#include "tolvar_server_core/user_session_pool.h"
#include "tolvar_server_core/users_intercom_permissions_change_watcher.h"
#include "udp_datagram_processor/udp_datagram_processor.h"
#include "vudov_network/tcp_listener.h"

#include <QDateTime>

#include <utility>

#include <unistd.h>

TolvarServer::TolvarServer(const HostPort &hostPort, bool isCloudModeEnabled, Engine *engine,
                           AttachmentStorage *attachmentStorage, QObject *parent)
    : QObject(parent)
    , m_startTimeInMillis(QDateTime::currentMSecsSinceEpoch())
    , m_hostPort(hostPort)
    , m_isCloudModeEnabled(isCloudModeEnabled)
    , m_engine(engine)
    , m_attachmentStorage(attachmentStorage)
    , m_connectionPool(new ConnectionPool(this))
    , m_userSessionPool(new UserSessionPool(m_connectionPool, m_engine, this))
    , m_presenceStatusManager(new PresenceStatusManager(m_userSessionPool, m_connectionPool, m_engine, this))
    , m_intercomSummaryManager(new IntercomSummaryManager(m_userSessionPool, m_connectionPool, m_engine, this))
    , m_callManager(new CallManager(m_userSessionPool, m_connectionPool, m_engine, this))
    , m_preLoginConnectionLimiter(new PreLoginConnectionLimiter(this))
    , m_peerLogBounds(new PeerLogBounds(this))
{
    // None without an engine (the socket-level tests), which it reads.
    if (m_engine != nullptr)
        m_pushNotificationSender = PushNotificationSender::create(m_engine, this);
    // The socket-level tests run a server without an engine, which never
    // listens.
    if (m_engine != nullptr) {
        // Without a store (test servers) the attachments' field reads 0.
        const QString attachmentsDir = m_attachmentStorage != nullptr ? m_attachmentStorage->rootDirPath() : QString();
        m_healthProbe = new TolvarServerHealthProbe(m_engine, attachmentsDir, this);
        m_sslCertificateManager = new SslCertificateManager(m_engine, this);
    }
    tolvar_server_core_impl::registerMetaTypes();
    // Its threads start now, while descriptors are to be had, not at a
    // login in a flood of connections.
    PasswordCheckPool::instance();
    // The engine's listeners run in the order they are made: the fan-out
    // tells clients of a change (new permissions) before the watchers and
    // the relay act on it (the intercom summaries it cuts).
    new UserSessionInfoWatcher(m_userSessionPool, m_connectionPool, m_engine, this);
    if (m_engine != nullptr) {
        new EngineEventHandler(m_engine, m_attachmentStorage, m_userSessionPool, m_connectionPool,
                               m_pushNotificationSender, this);
        new UsersIntercomPermissionsChangeWatcher(m_engine, m_userSessionPool, this);
        new CanUsersChangePasswordChangeWatcher(m_engine, this);
    }
    m_udpDatagramProcessor = new UdpDatagramProcessor(this);
    new UdpDatagramProcessorHandler(m_udpDatagramProcessor, m_userSessionPool, m_engine, this);
    if (m_engine != nullptr)
        new DirectoryServerSynchronizer(m_engine, this);
    connect(m_connectionPool, &ConnectionPool::networkMessage, this, &TolvarServer::onNetworkMessage);
    connect(m_userSessionPool, &UserSessionPool::userSessionUdpCryptKeyChanged, this,
            &TolvarServer::onUserSessionUdpCryptKeyChanged);
    if (m_sslCertificateManager != nullptr)
        connect(m_sslCertificateManager, &SslCertificateManager::changed, this, &TolvarServer::restart);
    // The call manager is made before the push sender, so its pushes come
    // by signal.
    if (m_pushNotificationSender != nullptr)
        connect(m_callManager, &CallManager::voIpPushNotification, m_pushNotificationSender,
                qOverload<const VoIpPushNotification &>(&PushNotificationSender::send));
}

TolvarServer::~TolvarServer()
{
    // Sessions delete their connections, so they go first.
    delete m_userSessionPool;
    delete m_connectionPool;
}

ConnectionSelector TolvarServer::connectionSelector() const
{
    return ConnectionSelector(m_userSessionPool, m_connectionPool, m_engine);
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
    m_tcpListener = nullptr;
    if (m_sslCertificateManager == nullptr || m_sslCertificateManager->sslCertificate().isNull())
        return;
    const SslCertificate &certificate = m_sslCertificateManager->sslCertificate();
    m_tcpListener = new TcpListener(bound, certificate.certificate(), certificate.key(), this);
    m_tcpListener->setHandsOutDescriptors(true);
    connect(m_tcpListener, &TcpListener::newDescriptor, this, &TolvarServer::onNewConnection);
    // A listener that did not bind has queued its own exit. The relay takes
    // the listener's address too: a server told to listen on loopback only
    // must not take audio from every interface.
    if (m_tcpListener->isListening())
        m_udpDatagramProcessor->restart(m_tcpListener->serverAddress(), m_tcpListener->serverPort());
}

void TolvarServer::onNewConnection(qintptr socketDescriptor, const QHostAddress &peerAddress)
{
    // Taken before the handshake: the caps bound the connections in it too.
    PreLoginConnectionLimiter::Slot slot = m_preLoginConnectionLimiter->admit(peerAddress);
    if (!slot.isHeld()) {
        ::close(int(socketDescriptor));
        return;
    }
    // Deletes itself when it has handed the socket over or dropped it.
    // A failed handshake is logged by the receiver, within its peer's bound.
    new TcpSocketReceiver(
        socketDescriptor, m_tcpListener->serverSocketMaker(false), m_connectionPool,
        [this](QTcpSocket *tcpSocket) { emit httpRequest(tcpSocket); }, m_peerLogBounds, this,
        TcpSocketReceiver::DefaultTimeoutMs, std::move(slot), TcpSocketReceiver::DefaultClientHelloTimeoutMs,
        peerAddress);
}

void TolvarServer::onNetworkMessage(const client_server_protocol::NetworkMessage &networkMessage,
                                    Connection *connection)
{
    emit this->networkMessage(networkMessage, connection);
}

void TolvarServer::onUserSessionUdpCryptKeyChanged(UserSession *session)
{
    const ConnectionList connections = m_connectionPool->connectionsByUserSessionId(session->userSessionId());
    if (!connections.isEmpty())
        connections.first()->sendToClient(client_server_protocol::UdpCryptKeyChangedEvent(session->udpCryptKey()));
}
