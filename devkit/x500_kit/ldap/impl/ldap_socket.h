#pragma once

#include <QSslSocket>
#include <QTimer>

namespace ldap_impl {

// The client's TCP or TLS socket. A timer bounds host lookup and connection
// set-up; when it runs out the socket reports SocketTimeoutError and aborts
// the attempt, so a late connection cannot sit unread.
class LDAPSocket : public QSslSocket {
    Q_OBJECT
public:
    LDAPSocket(QObject *parent, int connectTimeoutMs);
    ~LDAPSocket() override;

    // Plain, or TLS from the first octet; read-write, any IP protocol.
    void start(const QString &host, quint16 port, bool useSsl);
    // "host:port" of the peer asked for.
    QString peerText() const;

private slots:
    void onStateChanged(QAbstractSocket::SocketState state);
    void onTimeout();
    void onConnected();
    void onEncrypted();
    void onErrorOccurred(QAbstractSocket::SocketError error);

private:
    QTimer m_connectTimer;
    QString m_host;
    quint16 m_port = 0;
};

} // namespace ldap_impl
