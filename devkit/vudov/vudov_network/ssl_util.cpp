/*
 * Makes certificate records through an OpenSSL holder object, from PEM texts or from a new key.
 * Both entry points empty the caller's list and OpenSSL's error queue first, then fill the holder,
 * then convert it; a failure at either step leaves through one helper.
 */
#include "vudov_network/ssl_util.h"

#include "vudov_network/impl/open_ssl_certificate_holder.h"

#include <openssl/err.h>

using vudov_network_impl::OpenSslCertificateHolder;

namespace {

SslCertificate failed(QStringList *errors)
{
    if (errors != nullptr)
        *errors = OpenSslCertificateHolder::takeErrorLines();
    else
        ERR_clear_error();
    return SslCertificate();
}

} // namespace

SslCertificate SslUtil::certificateAndKeyFromPem(const QByteArray &certificatePem, const QByteArray &keyPem,
                                                 const QByteArray &passPhrase, QStringList *errors)
{
    if (errors != nullptr)
        errors->clear();
    // Lines left by earlier calls on this thread do not belong to this one.
    ERR_clear_error();
    OpenSslCertificateHolder holder;
    if (!holder.loadFromPem(certificatePem, keyPem, passPhrase))
        return failed(errors);
    const SslCertificate result = holder.toSslCertificate();
    // A filled holder can still convert to a null record, which counts as a failure too.
    return result.isNull() ? failed(errors) : result;
}

SslCertificate SslUtil::createSelfSignedCertificate(QStringList *errors)
{
    if (errors != nullptr)
        errors->clear();
    ERR_clear_error();
    OpenSslCertificateHolder holder;
    if (!holder.createSelfSigned(OpenSslCertificateHolder::RsaKey))
        return failed(errors);
    const SslCertificate result = holder.toSslCertificate();
    return result.isNull() ? failed(errors) : result;
}
