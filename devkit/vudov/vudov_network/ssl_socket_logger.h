#pragma once

#include <QList>
#include <QObject>
#include <QSslError>
#include <QSslPreSharedKeyAuthenticator>

class QSslSocket;

// Logs a TLS socket's verification errors, pre-shared-key requests and SSL
// errors. A child of the socket it watches, so it goes with it.
class SslSocketLogger : public QObject {
    Q_OBJECT

public:
    explicit SslSocketLogger(QSslSocket *socket);

private slots:
    void onPeerVerifyError(const QSslError &error);
    // Leaves the authenticator untouched: no identity or key is offered.
    void onPreSharedKeyAuthenticationRequired(QSslPreSharedKeyAuthenticator *authenticator);
    // Ignores nothing, so the handshake fails as TLS decides.
    void onSslErrors(const QList<QSslError> &errors);
};
