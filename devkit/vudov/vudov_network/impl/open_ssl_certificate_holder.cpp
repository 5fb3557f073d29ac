/*
 * Owns an OpenSSL certificate and private key, obtained either by reading PEM or by generating a
 * self-signed pair, and converts them to Qt's types through PEM text in memory. Fill a holder
 * once, because both paths assign its pointers as though they were null. When a step returns
 * false, whatever was already created stays in the holder until the destructor frees it. The
 * reasons can then be fetched from OpenSSL's error queue with takeErrorLines.
 */
#include "vudov_network/impl/open_ssl_certificate_holder.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstring>
#include <memory>

namespace vudov_network_impl {

namespace {

constexpr int kRsaKeyBits = 4096;
constexpr long kValiditySeconds = 94608000; // 1095 days

struct BioDeleter {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

BioPtr memoryBio(const QByteArray &bytes)
{
    // The BIO reads the bytes in place without copying, so the array must outlive it.
    return BioPtr(BIO_new_mem_buf(bytes.constData(), bytes.size()));
}

QByteArray bioContent(BIO *bio)
{
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The pointer refers to memory owned by the BIO; QByteArray copies it, so the result stays
    // valid after the BIO is freed.
    return length > 0 ? QByteArray(data, int(length)) : QByteArray();
}

// Hands the pass phrase to OpenSSL. An empty one ends the read with no
// pass phrase, so an encrypted key fails instead of prompting on a terminal.
int passPhraseCallback(char *buffer, int size, int, void *userData)
{
    const auto *passPhrase = static_cast<const QByteArray *>(userData);
    // The certificate read passes no user data, hence the null check. A phrase longer than
    // OpenSSL's buffer is refused rather than cut, as a shortened one would be a different phrase.
    if (passPhrase == nullptr || passPhrase->isEmpty() || passPhrase->size() > size)
        return 0;
    std::memcpy(buffer, passPhrase->constData(), size_t(passPhrase->size()));
    return passPhrase->size();
}

// QSslKey has to be told the algorithm of the PEM it parses, so it is taken from the key itself.
QSsl::KeyAlgorithm qtKeyAlgorithm(const EVP_PKEY *key)
{
    switch (EVP_PKEY_get_base_id(key)) {
    case EVP_PKEY_RSA:
        return QSsl::Rsa;
    case EVP_PKEY_DSA:
        return QSsl::Dsa;
    case EVP_PKEY_EC:
        return QSsl::Ec;
    case EVP_PKEY_DH:
        return QSsl::Dh;
    default:
        return QSsl::Opaque;
    }
}

} // namespace

OpenSslCertificateHolder::~OpenSslCertificateHolder()
{
    // Both free functions accept null, so a partly filled holder needs no checks.
    X509_free(m_certificate);
    EVP_PKEY_free(m_key);
}

bool OpenSslCertificateHolder::loadFromPem(const QByteArray &certificatePem, const QByteArray &keyPem,
                                           const QByteArray &passPhrase)
{
    BioPtr certificateBio = memoryBio(certificatePem);
    if (!certificateBio)
        return false;
    // A certificate block may carry encryption headers too: without our
    // callback OpenSSL would ask for a pass phrase on the terminal.
    m_certificate = PEM_read_bio_X509(certificateBio.get(), nullptr, passPhraseCallback, nullptr);
    if (m_certificate == nullptr)
        return false;
    BioPtr keyBio = memoryBio(keyPem);
    if (!keyBio)
        return false;
    // The cast only satisfies the void pointer parameter; the callback reads the phrase and does
    // not change it.
    m_key = PEM_read_bio_PrivateKey(keyBio.get(), nullptr, passPhraseCallback, const_cast<QByteArray *>(&passPhrase));
    if (m_key == nullptr)
        return false;
    // A key of another certificate would fail every handshake later.
    return X509_check_private_key(m_certificate, m_key) == 1;
}

bool OpenSslCertificateHolder::generateKey(KeyType keyType)
{
    // The trailing arguments are variadic and depend on the type: EC takes a curve name, RSA a
    // size_t bit count. The cast below matters, since an int would be passed with the wrong width.
    if (keyType == EcKey)
        m_key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "secp384r1");
    else
        m_key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(kRsaKeyBits));
    return m_key != nullptr;
}

bool OpenSslCertificateHolder::createSelfSigned(KeyType keyType)
{
    if (!generateKey(keyType))
        return false;
    m_certificate = X509_new();
    if (m_certificate == nullptr)
        return false;
    // Version 1: no version field and no extensions.
    if (ASN1_INTEGER_set(X509_get_serialNumber(m_certificate), 1) != 1)
        return false;
    if (X509_gmtime_adj(X509_getm_notBefore(m_certificate), 0) == nullptr
        || X509_gmtime_adj(X509_getm_notAfter(m_certificate), kValiditySeconds) == nullptr)
        return false;
    // Issuer and subject are made equal, as self-signing requires; no name entries were added, so
    // both are empty.
    if (X509_set_issuer_name(m_certificate, X509_get_subject_name(m_certificate)) != 1)
        return false;
    if (X509_set_pubkey(m_certificate, m_key) != 1)
        return false;
    // Signing comes last because the signature covers the fields set above; the call returns the
    // signature's length, or 0 on failure.
    return X509_sign(m_certificate, m_key, EVP_sha384()) > 0;
}

SslCertificate OpenSslCertificateHolder::toSslCertificate() const
{
    if (m_certificate == nullptr || m_key == nullptr)
        return SslCertificate();
    BioPtr certificateBio(BIO_new(BIO_s_mem()));
    BioPtr keyBio(BIO_new(BIO_s_mem()));
    // The null cipher and phrase write the key unencrypted, which matches the empty pass phrase
    // given to QSslKey below. This text stays in memory.
    if (!certificateBio || !keyBio || PEM_write_bio_X509(certificateBio.get(), m_certificate) != 1
        || PEM_write_bio_PrivateKey(keyBio.get(), m_key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return SslCertificate();
    const QSslCertificate certificate(bioContent(certificateBio.get()), QSsl::Pem);
    const QSslKey key(bioContent(keyBio.get()), qtKeyAlgorithm(m_key), QSsl::Pem, QSsl::PrivateKey, QByteArray());
    if (certificate.isNull() || key.isNull())
        return SslCertificate();
    return SslCertificate(certificate, key);
}

QStringList OpenSslCertificateHolder::takeErrorLines()
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio)
        return QStringList();
    // Printing also empties this thread's error queue, so a second call returns no lines until new
    // errors occur.
    ERR_print_errors(bio.get());
    QByteArray text = bioContent(bio.get());
    const int zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    return QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace vudov_network_impl
