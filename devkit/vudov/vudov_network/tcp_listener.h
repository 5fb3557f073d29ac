#pragma once

#include "vudov_core/host_port.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

class QTcpSocket;

// Listens on one address from construction on and hands every accepted
// connection out through newConnection: a plain QTcpSocket, or with a
// certificate a QSslSocket in server mode whose handshake has started.
class TcpListener : public QTcpServer {
    Q_OBJECT

public:
    // The host is an IP address, an IPv6 address in brackets or "localhost".
    // When the address cannot be bound, logs a critical line and asks the
    // application to exit with status -1 through the normal shutdown; the
    // listener then stays closed.
    TcpListener(const HostPort &hostPort, const QSslCertificate &certificate, const QSslKey &key,
                QObject *parent = nullptr);

signals:
    // The receiver owns the socket, which has no parent.
    void newConnection(QTcpSocket *socket);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
};
