#pragma once

#include <QByteArray>
#include <QString>

// The self-signed certificate the server made for itself, with its key.
// Stored as an ArgList of two ByteArrays.
class SelfSignedSslCertificateOptions {
public:
    SelfSignedSslCertificateOptions() = default;
    SelfSignedSslCertificateOptions(const QByteArray &caCertificateInPem, const QByteArray &privateKeyInPem);

    bool isNull() const { return m_isNull; }
    const QByteArray &caCertificateInPem() const { return m_caCertificateInPem; }
    const QByteArray &privateKeyInPem() const { return m_privateKeyInPem; }

    // The null record writes zero bytes.
    QByteArray toByteArray() const;
    // Zero bytes give the null record silently; unreadable bytes give it after
    // one critical line.
    static SelfSignedSslCertificateOptions fromByteArray(const QByteArray &bytes);

    // Certificate and key by length only.
    QString toString() const;

private:
    bool m_isNull = true;
    QByteArray m_caCertificateInPem;
    QByteArray m_privateKeyInPem;
};
