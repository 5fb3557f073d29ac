#pragma once

#include <QByteArray>
#include <QString>

// The certificate the server's TLS uses instead of its self-signed one.
// Stored as an ArgList of the fields in a fixed order.
class ServerSslOptions {
public:
    ServerSslOptions() = default;
    ServerSslOptions(bool isUseCaCertificateForSsl, const QString &caCertificateInPem,
                     const QString &caCertificatePrivateKey, const QString &privateKeyPassword);

    static const ServerSslOptions &defaultOptions();

    bool isNull() const { return m_isNull; }
    bool isUseCaCertificateForSsl() const { return m_isUseCaCertificateForSsl; }
    const QString &caCertificateInPem() const { return m_caCertificateInPem; }
    const QString &caCertificatePrivateKey() const { return m_caCertificatePrivateKey; }
    const QString &privateKeyPassword() const { return m_privateKeyPassword; }

    QByteArray toByteArray() const;
    // Unreadable bytes (zero bytes too) give the null record after one critical line.
    static ServerSslOptions fromByteArray(const QByteArray &bytes);

    // Without the private key and its pass phrase.
    QString toString() const;

private:
    bool m_isNull = true;
    bool m_isUseCaCertificateForSsl = false;
    QString m_caCertificateInPem;
    QString m_caCertificatePrivateKey;
    QString m_privateKeyPassword;
};
