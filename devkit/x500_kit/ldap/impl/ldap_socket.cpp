/*
 * Opens the connection and puts a time limit on it by watching the socket's own state changes.
 * start() records the peer and begins connecting; the state slot then runs the timer through
 * lookup and connection, and a timeout is reported through the same errorOccurred signal as other
 * socket errors. The remaining slots log, using the recorded peer.
 */
#include "ldap/impl/ldap_socket.h"

#include <QDebug>

namespace ldap_impl {

LDAPSocket::LDAPSocket(QObject *parent, int connectTimeoutMs)
    : QSslSocket(parent)
    , m_connectTimer(this)
{
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(connectTimeoutMs);
    QObject::connect(&m_connectTimer, &QTimer::timeout, this, &LDAPSocket::onTimeout);
    QObject::connect(this, &QAbstractSocket::stateChanged, this, &LDAPSocket::onStateChanged);
    QObject::connect(this, &QAbstractSocket::connected, this, &LDAPSocket::onConnected);
    QObject::connect(this, &QSslSocket::encrypted, this, &LDAPSocket::onEncrypted);
    QObject::connect(this, &QAbstractSocket::errorOccurred, this, &LDAPSocket::onErrorOccurred);
}

void LDAPSocket::start(const QString &host, quint16 port, bool useSsl)
{
    // Stored before connecting, since an error raised during the call below is already logged with
    // peerText().
    m_host = host;
    m_port = port;
    if (useSsl)
        connectToHostEncrypted(host, port, ReadWrite, AnyIPProtocol);
    else
        connectToHost(host, port, ReadWrite, AnyIPProtocol);
}

LDAPSocket::~LDAPSocket()
{
    // The base destructor closes the connection and signals it; by then
    // neither this socket's slots nor the client's may run.
    disconnect();
    // Runs while m_connectTimer still exists, and closes at once without waiting for unsent data.
    abort();
}

QString LDAPSocket::peerText() const
{
    return m_host + QLatin1Char(':') + QString::number(m_port);
}

void LDAPSocket::onStateChanged(QAbstractSocket::SocketState state)
{
    if (state == HostLookupState || state == ConnectingState) {
        // A running timer is not restarted, so lookup and connecting share one allowance: with
        // 15000 ms, a lookup of 5000 ms leaves 10000 ms to connect.
        if (!m_connectTimer.isActive())
            m_connectTimer.start();
    } else if (m_connectTimer.isActive()) {
        // Reaching ConnectedState ends the limit, which for TLS is before the handshake. A failed
        // attempt stops the timer here too.
        m_connectTimer.stop();
    }
}

void LDAPSocket::onTimeout()
{
    // Error code and text are set before the signal, because onErrorOccurred logs errorString()
    // and other listeners may read both.
    setSocketError(SocketTimeoutError);
    setErrorString(QStringLiteral("The socket operation timed out."));
    emit errorOccurred(SocketTimeoutError);
    abort();
}

void LDAPSocket::onConnected()
{
    qInfo().noquote() << QStringLiteral("Connected to: ") + peerText();
}

void LDAPSocket::onEncrypted()
{
    qInfo().noquote() << QStringLiteral("Encrypted connection: ") + peerText();
}

void LDAPSocket::onErrorOccurred(QAbstractSocket::SocketError)
{
    qCritical().noquote() << QStringLiteral("Error ") + errorString() + QStringLiteral(", connection: ") + peerText();
}

} // namespace ldap_impl
