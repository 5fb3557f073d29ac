#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QSslCertificate>
#include <QSslError>
#include <QSslPreSharedKeyAuthenticator>
#include <QSslSocket>

#include "vudov_core/host_port.h"

class QAuthenticator;

namespace tolvar_server_control_executor_impl {

// The TLS client connection to the control server: frames out, frames in,
// and a fresh socket 1 to 5 reconnect steps after every error or disconnect,
// without end. Nothing unsent is kept across a failed write; a payload sent
// while not connected is dropped.
class ClientConnection : public QObject {
    Q_OBJECT

public:
    // The largest frame payload taken from the control server.
    static constexpr int MaxFrameDataLength = 8388608;
    // The reconnect delay is 1 to this many steps.
    static constexpr int MaxReconnectDelaySteps = 5;

    // extraCaCertificates are trusted besides the default configuration's CA set.
    ClientConnection(const HostPort &serverHostPort, const QList<QSslCertificate> &extraCaCertificates,
                     int reconnectDelayStepMs, int writeRetryIntervalMs, QObject *parent = nullptr);
    ~ClientConnection() override;

    // The payloads of every complete frame at the front of *inBuffer, in
    // order, taken off it at once; an incomplete frame stays.
    static QList<QByteArray> takePayloads(QByteArray *inBuffer);

    QSslSocket *socket() const { return m_socket; }

signals:
    void connectedToServer();
    void disconnectedFromServer();
    // One frame's payload.
    void incomingMessage(const QByteArray &payload);

public slots:
    void start();
    // Leaves no socket and schedules nothing; the program itself never stops the link.
    void stop();
    void sendToServer(const QByteArray &payload);
    void renewSocket();
    void flushOutBuffer();

private slots:
    void onSocketEncrypted();
    void onSocketEncryptedBytesWritten(qint64 written);
    void onSocketModeChanged(QSslSocket::SslMode mode);
    void onSocketPeerVerifyError(const QSslError &error);
    void onSocketPreSharedKeyAuthenticationRequired(QSslPreSharedKeyAuthenticator *authenticator);
    // Ignores none of them: the handshake fails and the reconnect follows.
    void onSocketSslErrors(const QList<QSslError> &errors);
    void onSocketConnected();
    void onSocketDisconnected();
    void onSocketError(QAbstractSocket::SocketError error);
    void onSocketHostFound();
    void onSocketProxyAuthenticationRequired(const QNetworkProxy &proxy, QAuthenticator *authenticator);
    void onSocketStateChanged(QAbstractSocket::SocketState state);
    void onSocketReadyRead();

private:
    void releaseSocket();
    void scheduleReconnect();

    HostPort m_serverHostPort;
    QList<QSslCertificate> m_extraCaCertificates;
    int m_reconnectDelayStepMs;
    int m_writeRetryIntervalMs;
    QSslSocket *m_socket = nullptr;
    QByteArray m_inBuffer;
    QByteArray m_outBuffer;
    bool m_isReconnectScheduled = false;
};

} // namespace tolvar_server_control_executor_impl
