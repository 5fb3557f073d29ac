/*
 * Builds the null and the filled record and compares two records by null flag, certificate and key
 * together.
 */
#include "vudov_network/ssl_certificate.h"

SslCertificate::SslCertificate()
    : m_certificate(QByteArray(), QSsl::Pem)
{
}

SslCertificate::SslCertificate(const QSslCertificate &certificate, const QSslKey &key)
    : m_isNull(false)
    , m_certificate(certificate)
    , m_key(key)
{
}

bool SslCertificate::operator==(const SslCertificate &other) const
{
    return m_isNull == other.m_isNull && m_certificate == other.m_certificate && m_key == other.m_key;
}
