#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

#include "email_kit/impl/smtp_line.h"

namespace email_kit_impl {

class SmtpSocket;

// Runs the session set-up on a connected SmtpSocket: greeting, EHLO,
// STARTTLS where encryption is required, EHLO again, then AUTH PLAIN or
// AUTH LOGIN. Commands go straight to the TLS socket.
class SmtpSessionEstablisher : public QObject {
    Q_OBJECT

public:
    enum State : qint32 {
        // Also idle while a STARTTLS handshake runs.
        WaitingForGreeting = 0,
        SendingEhlo = 1,
        WaitingForEhloReply = 2,
        SendingStartTls = 3,
        WaitingForStartTlsReply = 4,
        SendingAuthPlain = 5,
        SendingAuthLogin = 6,
        WaitingForAuthLoginPrompt = 7,
        SendingUserName = 8,
        SendingPassword = 9,
        WaitingForAuthResult = 10,
        SessionReady = 11,
        AuthFailed = 12,
        StartTlsUnavailable = 13,
        ProtocolFailed = 14,
    };
    Q_ENUM(State)

    // The socket is also the parent.
    explicit SmtpSessionEstablisher(SmtpSocket *socket);

    State state() const { return m_state; }

    // The prompt of a 334 reply to AUTH LOGIN: its keyword decoded from
    // Base64, read as UTF-8 up to the first zero byte.
    static QString decodeAuthLoginPrompt(const QString &keyword);
    // The argument of EHLO for a host: a name as it is, an IP address as an
    // address literal ("[127.0.0.1]", "[IPv6:::1]"), RFC 5321 4.1.3.
    static QByteArray ehloDomain(const QString &host);

signals:
    void stateChanged();

private slots:
    void onNewSmtpLine(const SmtpLine &line);
    void setState(State state);
    void onEncrypted();

private:
    void onEhloReplyEnd(const SmtpLine &line);
    void onAuthLoginPrompt(const SmtpLine &line);
    void writeCommand(const QByteArray &bytes);

    SmtpSocket *m_socket;
    State m_state = WaitingForGreeting;
    QMap<QString, QString> m_extensions;
    // Between the 220 to STARTTLS and the end of the handshake every line is
    // ignored: what came in the clear before it is no reply of the server's.
    bool m_isAwaitingEncryption = false;
};

} // namespace email_kit_impl
