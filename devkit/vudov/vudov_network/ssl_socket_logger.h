#pragma once

#include <QList>
#include <QObject>
#include <QSslError>
#include <QSslPreSharedKeyAuthenticator>

class QSslSocket;
class TlsSocket;

// Logs a TLS socket's verification errors, pre-shared-key requests and SSL
// errors; for the server's own TlsSocket, which verifies no peer and offers
// no pre-shared key, its failed handshakes. A child of the socket it
// watches, so it goes with it.
class SslSocketLogger : public QObject {
    Q_OBJECT

public:
    explicit SslSocketLogger(QSslSocket *socket);
    explicit SslSocketLogger(TlsSocket *socket);

private slots:
    void onPeerVerifyError(const QSslError &error);
    // Leaves the authenticator untouched: no identity or key is offered.
    void onPreSharedKeyAuthenticationRequired(QSslPreSharedKeyAuthenticator *authenticator);
    // Ignores nothing, so the handshake fails as TLS decides.
    void onSslErrors(const QList<QSslError> &errors);
};
