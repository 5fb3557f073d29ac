/*
 * Drives the SMTP session set-up as a state machine fed by the reply lines of SmtpSocket. Each
 * line reaches onNewSmtpLine(), which picks the next state; setState() then writes that state's
 * command and moves on to the matching waiting state. The extensions gathered from the EHLO reply
 * decide between STARTTLS, AUTH PLAIN and AUTH LOGIN. The run ends in a final state, which
 * SmtpSocket reads through state() when stateChanged() fires.
 */
#include "email_kit/impl/smtp_session_establisher.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QSslSocket>
#include <QtDebug>

#include "email_kit/impl/smtp_socket.h"

namespace email_kit_impl {

namespace {

// Relies on the enum order: SessionReady (11) and the failures (12 to 14) come last, so a new
// state that is not final must be numbered below 11.
bool isFinal(SmtpSessionEstablisher::State state)
{
    return state >= SmtpSessionEstablisher::SessionReady;
}

QByteArray credentialLine(const QByteArray &credential)
{
    return credential.toBase64() + "\r\n";
}

} // namespace

SmtpSessionEstablisher::SmtpSessionEstablisher(SmtpSocket *socket)
    : QObject(socket)
    , m_socket(socket)
{
    connect(m_socket, &SmtpSocket::newSmtpLine, this, &SmtpSessionEstablisher::onNewSmtpLine);
    const bool isSmtp = m_socket->config().securityMode() == SmtpClientConfig::Smtp;
    qInfo() << "Starting " << (isSmtp ? "SMTP" : "SMTPS") << " session...";
    // In SMTPS the handshake comes before the greeting, so the state stays WaitingForGreeting and
    // the 220 line arrives through TLS. In plain mode the server speaks first and nothing is sent
    // here.
    if (!isSmtp) {
        qInfo() << "Starting client encryption...";
        m_socket->sslSocket()->setPeerVerifyName(m_socket->config().host());
        m_socket->sslSocket()->startClientEncryption();
    }
}

QString SmtpSessionEstablisher::decodeAuthLoginPrompt(const QString &keyword)
{
    const QByteArray decoded = QByteArray::fromBase64(keyword.toLatin1());
    const int zero = decoded.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? decoded : decoded.left(zero));
}

void SmtpSessionEstablisher::onNewSmtpLine(const SmtpLine &line)
{
    if (isFinal(m_state) || m_isAwaitingEncryption)
        return;
    // Only the last line of a multi-line reply moves the machine on, so one reply cannot trigger
    // two steps. EHLO is the exception, as each of its lines may name an extension.
    if (m_state != WaitingForEhloReply && !line.isLast())
        return;
    switch (m_state) {
    case WaitingForGreeting:
        if (line.code() == 220) {
            setState(SendingEhlo);
        } else {
            qInfo() << "SMTP Server opening message failure, code: " << line.code();
            setState(ProtocolFailed);
        }
        break;
    case WaitingForEhloReply:
        // Stored before the end of the reply is handled, so an extension named on the last line
        // counts too. A repeated keyword replaces the earlier entry.
        m_extensions.insert(line.keyword(), line.text());
        if (line.isLast())
            onEhloReplyEnd(line);
        break;
    case WaitingForStartTlsReply:
        if (line.code() == 220) {
            qInfo() << "Starting client encryption...";
            QSslSocket *sslSocket = m_socket->sslSocket();
            // RFC 3207: whatever the server sent before the handshake is dropped.
            m_isAwaitingEncryption = true;
            m_socket->discardPendingReplies();
            // Only success is handled here; a failed handshake reaches SmtpSocket as a socket
            // error and ends the connection there.
            connect(sslSocket, &QSslSocket::encrypted, this, &SmtpSessionEstablisher::onEncrypted);
            sslSocket->setPeerVerifyName(m_socket->config().host());
            sslSocket->startClientEncryption();
            // Emits nothing. No second greeting follows STARTTLS: onEncrypted() goes from here
            // straight to EHLO.
            setState(WaitingForGreeting);
        } else {
            qWarning() << "SMTP STARTTLS procedure failed, code: " << line.code();
            setState(ProtocolFailed);
        }
        break;
    case WaitingForAuthLoginPrompt:
        onAuthLoginPrompt(line);
        break;
    case WaitingForAuthResult:
        if (line.code() == 235) {
            qInfo() << "SMTP session ready..";
            setState(SessionReady);
        } else {
            qWarning() << "SMTP AUTH procedure failed, code: " << line.code();
            setState(AuthFailed);
        }
        break;
    default:
        break;
    }
}

void SmtpSessionEstablisher::onEhloReplyEnd(const SmtpLine &line)
{
    if (line.code() != 250) {
        qWarning() << "SMTP EHLO failed, code: " << line.code();
        setState(ProtocolFailed);
        return;
    }
    qInfo() << "SMTP EHLO success. Available extensions: " << m_extensions;
    const SmtpClientConfig &config = m_socket->config();
    // Credentials may go out now if the mode is not Smtp, the configuration allows clear text, or
    // TLS is already up. The last case is what lets the second EHLO, after STARTTLS, lead to AUTH
    // instead of another STARTTLS.
    if (config.securityMode() != SmtpClientConfig::Smtp || config.isUnencryptedConnectionAllowed()
        || m_socket->sslSocket()->isEncrypted()) {
        const QStringList mechanisms =
            m_extensions.value(QStringLiteral("AUTH")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The match is on a whole, case-sensitive word: "LOGIN PLAIN" selects AUTH PLAIN. Without
        // an AUTH entry the list is empty and AUTH LOGIN is tried.
        setState(mechanisms.contains(QStringLiteral("PLAIN")) ? SendingAuthPlain : SendingAuthLogin);
        return;
    }
    if (m_extensions.contains(QStringLiteral("STARTTLS"))) {
        setState(SendingStartTls);
    } else {
        qWarning() << "SMTP Server doesn't support STARTTLS, but Client (config) requires encrypted connection";
        setState(StartTlsUnavailable);
    }
}

// The server's prompt, not a fixed order, decides which credential is sent. After the user name
// the machine waits for another prompt; after the password it waits for the result.
void SmtpSessionEstablisher::onAuthLoginPrompt(const SmtpLine &line)
{
    if (line.code() != 334) {
        qWarning() << "SMTP AUTH LOGIN procedure failed, code: " << line.code();
        setState(ProtocolFailed);
        return;
    }
    const QString prompt = decodeAuthLoginPrompt(line.keyword());
    // Servers word the prompts differently ("Username:", "User Name").
    const QString word = QString(prompt).remove(QRegularExpression(QStringLiteral("\\s")));
    // Only the start is compared, so a trailing colon does no harm: "User Name:" becomes
    // "UserName:" and matches.
    if (word.startsWith(QLatin1String("USERNAME"), Qt::CaseInsensitive)) {
        setState(SendingUserName);
    } else if (word.startsWith(QLatin1String("PASSWORD"), Qt::CaseInsensitive)) {
        setState(SendingPassword);
    } else {
        qWarning() << "SMTP AUTH LOGIN procedure failed, server requested unknown credential: " << prompt;
        setState(ProtocolFailed);
    }
}

void SmtpSessionEstablisher::onEncrypted()
{
    // Cleared before EHLO is sent, or the reply to it would be ignored.
    m_isAwaitingEncryption = false;
    setState(SendingEhlo);
}

void SmtpSessionEstablisher::writeCommand(const QByteArray &bytes)
{
    // Bypasses SmtpSocket::write(), which drops bytes until the socket is Ready, and that comes
    // only after this set-up has succeeded.
    m_socket->sslSocket()->write(bytes);
}

QByteArray SmtpSessionEstablisher::ehloDomain(const QString &host)
{
    QHostAddress address;
    if (!address.setAddress(host))
        return host.toUtf8();
    // A literal has no room for an interface: the scope goes.
    address.setScopeId(QString());
    // For example, "fe80::1%eth0" becomes "[IPv6:fe80::1]".
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return "[IPv6:" + address.toString().toLatin1() + ']';
    return '[' + address.toString().toLatin1() + ']';
}

void SmtpSessionEstablisher::setState(State state)
{
    if (m_state == state)
        return;
    // Set before the command is written, because the nested setState() call below must find the
    // sending state here and replace it.
    m_state = state;
    const SmtpClientConfig &config = m_socket->config();
    switch (state) {
    case SendingEhlo:
        qInfo() << "Sending EHLO message...";
        // Extensions announced before STARTTLS must not count after it; the new reply fills the
        // map afresh.
        m_extensions.clear();
        writeCommand("EHLO " + ehloDomain(config.host()) + "\r\n");
        setState(WaitingForEhloReply);
        break;
    case SendingStartTls:
        qInfo() << "Sending STARTTLS command...";
        writeCommand("STARTTLS\r\n");
        setState(WaitingForStartTlsReply);
        break;
    case SendingAuthPlain:
        qInfo() << "Starting AUTH PLAIN...";
        // The leading zero byte leaves the authorization identity empty. User "bob" with password
        // "pw" gives seven bytes before Base64: zero, "bob", zero, "pw".
        writeCommand("AUTH PLAIN "
                     + credentialLine('\0' + config.userName().toUtf8() + '\0' + config.password().toUtf8()));
        setState(WaitingForAuthResult);
        break;
    case SendingAuthLogin:
        qInfo() << "Starting AUTH LOGIN...";
        writeCommand("AUTH LOGIN\r\n");
        setState(WaitingForAuthLoginPrompt);
        break;
    case SendingUserName:
        qInfo() << "Sending AUTH LOGIN USERNAME credential";
        writeCommand(credentialLine(config.userName().toUtf8()));
        setState(WaitingForAuthLoginPrompt);
        break;
    case SendingPassword:
        qInfo() << "Sending AUTH LOGIN PASSWORD credential";
        writeCommand(credentialLine(config.password().toUtf8()));
        setState(WaitingForAuthResult);
        break;
    case SessionReady:
    case AuthFailed:
    case StartTlsUnavailable:
    case ProtocolFailed:
        break;
    default:
        // The waiting states emit nothing.
        return;
    }
    // A sending state emits after it has moved on to its waiting state.
    emit stateChanged();
}

} // namespace email_kit_impl
