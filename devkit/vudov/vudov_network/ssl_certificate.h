/*
 * A value type that pairs a certificate with its key and is fixed at construction, with no
 * setters.
 */
#pragma once

#include <QSslCertificate>
#include <QSslKey>

// A certificate with its private key; the null record holds neither.
class SslCertificate {
public:
    SslCertificate();
    SslCertificate(const QSslCertificate &certificate, const QSslKey &key);

    bool isNull() const { return m_isNull; }
    const QSslCertificate &certificate() const { return m_certificate; }
    const QSslKey &key() const { return m_key; }

    bool operator==(const SslCertificate &other) const;
    bool operator!=(const SslCertificate &other) const { return !(*this == other); }

private:
    // Tells which constructor ran, not what it was given: two null Qt objects still make a
    // non-null record.
    bool m_isNull = true;
    QSslCertificate m_certificate;
    QSslKey m_key;
};
