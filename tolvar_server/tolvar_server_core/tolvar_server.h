#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpSocket>

// Signal arguments: moc needs the complete types.
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/user_session.h"
#include "vudov_core/host_port.h"

class AttachmentStorage;
class CallManager;
class ConnectionPool;
class ConnectionSelector;
class Engine;
class IntercomSummaryManager;
class PeerLogBounds;
class PreLoginConnectionLimiter;
class PresenceStatusManager;
class PushNotificationSender;
class SslCertificateManager;
class TcpListener;
class TolvarServerHealthProbe;
class UdpDatagramProcessor;
class UserSessionPool;

namespace client_server_protocol {
class NetworkMessage;
}

// The root of the server core: owns the listener, the pools and the managers,
// takes every accepted socket and passes every decoded message on through
// networkMessage. Lives on the main thread.
class TolvarServer : public QObject {
    Q_OBJECT

public:
    // Opens nothing: only restart() listens.
    TolvarServer(const HostPort &hostPort, bool isCloudModeEnabled, Engine *engine,
                 AttachmentStorage *attachmentStorage, QObject *parent = nullptr);
    ~TolvarServer() override;

    Engine *engine() const { return m_engine; }
    AttachmentStorage *attachmentStorage() const { return m_attachmentStorage; }
    ConnectionPool *connectionPool() const { return m_connectionPool; }
    // Caps the accepted connections, those that have not logged in per peer
    // address group and in all, and every kind below the open-file limit; a
    // full cap closes an older one that may go, or else the newcomer.
    PreLoginConnectionLimiter *preLoginConnectionLimiter() const { return m_preLoginConnectionLimiter; }
    // Bounds the lines that peers cause before their login, per peer group.
    PeerLogBounds *peerLogBounds() const { return m_peerLogBounds; }
    UserSessionPool *userSessionPool() const { return m_userSessionPool; }
    PresenceStatusManager *presenceStatusManager() const { return m_presenceStatusManager; }
    IntercomSummaryManager *intercomSummaryManager() const { return m_intercomSummaryManager; }
    CallManager *callManager() const { return m_callManager; }
    // Over the server's pools and engine.
    ConnectionSelector connectionSelector() const;
    // Both null in a server without an engine.
    TolvarServerHealthProbe *healthProbe() const { return m_healthProbe; }
    SslCertificateManager *sslCertificateManager() const { return m_sslCertificateManager; }
    UdpDatagramProcessor *udpDatagramProcessor() const { return m_udpDatagramProcessor; }
    // Null in a server without an engine.
    PushNotificationSender *pushNotificationSender() const { return m_pushNotificationSender; }
    // UTC milliseconds since the epoch at construction.
    qint64 startTimeInMillis() const { return m_startTimeInMillis; }
    bool isCloudModeEnabled() const { return m_isCloudModeEnabled; }
    // The bound address and port while the listener listens; otherwise (before
    // the first restart, or when binding failed) the configured ones.
    HostPort hostPort() const;

signals:
    // The message is valid only during the emission; keep a clone().
    void networkMessage(const client_server_protocol::NetworkMessage &networkMessage, Connection *connection);
    // The receiver owns the socket.
    void httpRequest(QTcpSocket *tcpSocket);

public slots:
    // (Re)opens the listener on hostPort(), so that a second call keeps the
    // port; connections accepted before stay open. The listener speaks TLS
    // from the first byte with the certificate manager's certificate; while
    // there is none, nothing listens. A listener that cannot bind logs and
    // ends the event loop with -1. Then rebinds the UDP relay on the listener's
    // address and port; a failed bind ends the event loop with 1.
    void restart();

private slots:
    void onNewConnection(qintptr socketDescriptor, const QHostAddress &peerAddress);
    void onNetworkMessage(const client_server_protocol::NetworkMessage &networkMessage, Connection *connection);
    // Tells the session's current connection its new UDP key.
    void onUserSessionUdpCryptKeyChanged(UserSession *session);

private:
    qint64 m_startTimeInMillis;
    HostPort m_hostPort;
    bool m_isCloudModeEnabled;
    Engine *m_engine;
    AttachmentStorage *m_attachmentStorage;
    ConnectionPool *m_connectionPool;
    UserSessionPool *m_userSessionPool;
    PresenceStatusManager *m_presenceStatusManager;
    IntercomSummaryManager *m_intercomSummaryManager;
    CallManager *m_callManager;
    UdpDatagramProcessor *m_udpDatagramProcessor;
    PushNotificationSender *m_pushNotificationSender = nullptr;
    TcpListener *m_tcpListener = nullptr;
    TolvarServerHealthProbe *m_healthProbe = nullptr;
    SslCertificateManager *m_sslCertificateManager = nullptr;
    PreLoginConnectionLimiter *m_preLoginConnectionLimiter;
    PeerLogBounds *m_peerLogBounds;
};
