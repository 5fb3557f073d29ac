#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QSslSocket>

#include "email_kit/impl/smtp_line.h"
#include "email_kit/impl/smtp_socket_error.h"
#include "email_kit/smtp_client_config.h"

namespace email_kit_impl {

class SmtpLineReader;
class SmtpSessionEstablisher;

// The connection to the SMTP server: connects, establishes the session
// (greeting, EHLO, STARTTLS, AUTH) and holds a ready session open for mail
// transactions. After a transient failure it connects again by itself; after
// a final one it stays Disconnected. Knows nothing of mails.
class SmtpSocket : public QObject {
    Q_OBJECT

public:
    enum State : qint32 {
        Disconnected = 0,
        // TCP connection under way.
        Connecting = 1,
        // TCP connected, session being established.
        Connected = 2,
        // Authenticated: mail transactions may run.
        Ready = 3,
    };
    Q_ENUM(State)

    static constexpr int DefaultReconnectDelayMs = 5000;

    // Starts connecting on the next turn of the event loop.
    SmtpSocket(const SmtpClientConfig &config, QObject *parent, int reconnectDelayMs = DefaultReconnectDelayMs);
    ~SmtpSocket() override;

    State state() const { return m_state; }
    const SmtpSocketError &error() const { return m_error; }
    const SmtpClientConfig &config() const { return m_config; }
    // The current TLS socket, null while Disconnected.
    QSslSocket *sslSocket() const { return m_sslSocket; }

    // Writes while Ready; in any other state the bytes are dropped.
    void write(const QByteArray &bytes);
    // Drops what the server sent and nobody has read yet.
    void discardPendingReplies();

signals:
    void stateChanged();
    void newSmtpLine(const SmtpLine &line);

private slots:
    void reconnect();
    void onSocketStateChanged(QAbstractSocket::SocketState socketState);
    void onSmtpSessionEstablisherStateChanged();
    void onSocketErrorOccured(QAbstractSocket::SocketError socketError);
    void onSocketSslErrorsOccured(const QList<QSslError> &errors);
    void onReplyOverflowed();

private:
    void setState(State state);
    void deleteSessionEstablisher();

    SmtpClientConfig m_config;
    State m_state = Disconnected;
    QSslSocket *m_sslSocket = nullptr;
    SmtpLineReader *m_lineReader = nullptr;
    SmtpSessionEstablisher *m_sessionEstablisher = nullptr;
    SmtpSocketError m_error;
    int m_reconnectDelayMs;
    bool m_isBeingDestroyed = false;
};

} // namespace email_kit_impl
