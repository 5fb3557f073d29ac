#pragma once

#include "vudov_network/ssl_certificate.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace vudov_network_impl {

// One OpenSSL certificate and one private key, freed together.
class OpenSslCertificateHolder {
public:
    enum KeyType { RsaKey = 1, EcKey = 3 };

    OpenSslCertificateHolder() = default;
    ~OpenSslCertificateHolder();
    OpenSslCertificateHolder(const OpenSslCertificateHolder &) = delete;
    OpenSslCertificateHolder &operator=(const OpenSslCertificateHolder &) = delete;

    bool loadFromPem(const QByteArray &certificatePem, const QByteArray &keyPem, const QByteArray &passPhrase);
    bool createSelfSigned(KeyType keyType);
    // Null when either part does not convert.
    SslCertificate toSslCertificate() const;

    // The thread's OpenSSL error queue as lines; reading empties the queue.
    static QStringList takeErrorLines();

private:
    bool generateKey(KeyType keyType);

    X509 *m_certificate = nullptr;
    EVP_PKEY *m_key = nullptr;
};

} // namespace vudov_network_impl
