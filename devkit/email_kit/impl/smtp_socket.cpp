#include "email_kit/impl/smtp_socket.h"

#include <QTimer>
#include <QtDebug>

#include "email_kit/impl/smtp_line_reader.h"
#include "email_kit/impl/smtp_session_establisher.h"

namespace email_kit_impl {

SmtpSocket::SmtpSocket(const SmtpClientConfig &config, QObject *parent, int reconnectDelayMs)
    : QObject(parent)
    , m_config(config)
    , m_reconnectDelayMs(reconnectDelayMs)
{
    QTimer::singleShot(0, this, &SmtpSocket::reconnect);
}

SmtpSocket::~SmtpSocket()
{
    // A Ready session ends with QUIT; nothing reconnects.
    m_isBeingDestroyed = true;
    setState(Disconnected);
}

void SmtpSocket::write(const QByteArray &bytes)
{
    if (m_state == Ready && m_sslSocket) {
        m_sslSocket->write(bytes);
        // Each command waits for its reply: hand it to the system now rather
        // than on the next turn of the event loop.
        m_sslSocket->flush();
    }
}

void SmtpSocket::discardPendingReplies()
{
    if (m_lineReader)
        m_lineReader->discardPending();
}

void SmtpSocket::reconnect()
{
    setState(Connecting);
}

void SmtpSocket::setState(State state)
{
    if (m_state == state)
        return;
    const State previous = m_state;
    m_state = state;
    switch (state) {
    case Disconnected:
        qInfo() << "Connection closed: " << m_config.host() << ":" << m_config.port();
        deleteSessionEstablisher();
        if (m_sslSocket) {
            if (m_error.isNull() && previous == Ready) {
                m_sslSocket->write("QUIT\r\n");
                if (m_sslSocket->bytesToWrite() > 0)
                    m_sslSocket->flush();
            }
            m_sslSocket->disconnect();
            // What the reader still holds belongs to the ended connection.
            m_lineReader->disconnect();
            m_sslSocket->disconnectFromHost();
            m_sslSocket->deleteLater();
            m_sslSocket = nullptr;
            m_lineReader = nullptr;
        }
        if (m_error.isTransient() && !m_isBeingDestroyed)
            QTimer::singleShot(m_reconnectDelayMs, this, &SmtpSocket::reconnect);
        break;
    case Connecting:
        qInfo() << "Connecting to: " << m_config.host() << ":" << m_config.port();
        m_error = SmtpSocketError();
        m_sslSocket = new QSslSocket(this);
        m_sslSocket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        // The socket holds at most one byte more than a reader takes without a
        // line feed, so a flood never grows it further.
        m_sslSocket->setReadBufferSize(SmtpLineReader::MaxPendingBytes + 1);
        connect(m_sslSocket, &QAbstractSocket::stateChanged, this, &SmtpSocket::onSocketStateChanged);
        connect(m_sslSocket, &QAbstractSocket::errorOccurred, this, &SmtpSocket::onSocketErrorOccured);
        connect(m_sslSocket, qOverload<const QList<QSslError> &>(&QSslSocket::sslErrors), this,
                &SmtpSocket::onSocketSslErrorsOccured);
        m_lineReader = new SmtpLineReader(m_sslSocket, m_sslSocket);
        connect(m_lineReader, &SmtpLineReader::ready, this, &SmtpSocket::newSmtpLine);
        connect(m_lineReader, &SmtpLineReader::overflowed, this, &SmtpSocket::onReplyOverflowed);
        // Plain TCP in both modes; SMTPS encryption starts in the establisher.
        m_sslSocket->connectToHost(m_config.host(), m_config.port(), QIODevice::ReadWrite,
                                   QAbstractSocket::AnyIPProtocol);
        break;
    case Connected:
        qInfo() << "Connected to: " << m_config.host() << ":" << m_config.port();
        m_sessionEstablisher = new SmtpSessionEstablisher(this);
        connect(m_sessionEstablisher, &SmtpSessionEstablisher::stateChanged, this,
                &SmtpSocket::onSmtpSessionEstablisherStateChanged);
        break;
    case Ready:
        deleteSessionEstablisher();
        break;
    }
    emit stateChanged();
}

void SmtpSocket::deleteSessionEstablisher()
{
    if (!m_sessionEstablisher)
        return;
    // This may run inside the establisher's own call chain.
    m_sessionEstablisher->disconnect(this);
    disconnect(m_sessionEstablisher);
    m_sessionEstablisher->deleteLater();
    m_sessionEstablisher = nullptr;
}

void SmtpSocket::onSocketStateChanged(QAbstractSocket::SocketState socketState)
{
    switch (socketState) {
    case QAbstractSocket::UnconnectedState: {
        const QAbstractSocket::SocketError socketError = m_sslSocket->error();
        if (socketError == QAbstractSocket::UnknownSocketError) {
            // QSslSocket passes on its TCP socket's state before its error
            // (a refused connection): the error follows at once, and decides.
            // Should none come, the connection still ends.
            QMetaObject::invokeMethod(
                this,
                [this, socket = m_sslSocket] {
                    if (m_sslSocket == socket)
                        setState(Disconnected);
                },
                Qt::QueuedConnection);
            break;
        }
        m_error = SmtpSocketError::fromSocketError(socketError);
        qWarning() << "Socket Error: " << socketError;
        setState(Disconnected);
        break;
    }
    case QAbstractSocket::ConnectedState:
        setState(Connected);
        break;
    default:
        break;
    }
}

void SmtpSocket::onSmtpSessionEstablisherStateChanged()
{
    switch (m_sessionEstablisher->state()) {
    case SmtpSessionEstablisher::SessionReady:
        setState(Ready);
        break;
    case SmtpSessionEstablisher::AuthFailed:
        m_error = SmtpSocketError(SmtpSocketError::AuthenticationError);
        setState(Disconnected);
        break;
    case SmtpSessionEstablisher::StartTlsUnavailable:
        m_error = SmtpSocketError(SmtpSocketError::EncryptionError);
        setState(Disconnected);
        break;
    case SmtpSessionEstablisher::ProtocolFailed:
        m_error = SmtpSocketError(SmtpSocketError::ServerError);
        setState(Disconnected);
        break;
    default:
        break;
    }
}

void SmtpSocket::onSocketErrorOccured(QAbstractSocket::SocketError socketError)
{
    qWarning() << "Socket Error: " << socketError;
    m_error = SmtpSocketError::fromSocketError(socketError);
    setState(Disconnected);
}

void SmtpSocket::onSocketSslErrorsOccured(const QList<QSslError> &errors)
{
    // Not ignored: the handshake fails and ends the connection with the
    // final EncryptionError.
    qWarning() << "SSL Handshake failed: " << errors;
}

void SmtpSocket::onReplyOverflowed()
{
    qWarning() << "SMTP server sent more than" << SmtpLineReader::MaxPendingBytes << "bytes without a line feed";
    m_error = SmtpSocketError(SmtpSocketError::ServerError);
    setState(Disconnected);
}

} // namespace email_kit_impl
