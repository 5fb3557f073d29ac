/*
 * Keeps a CA certificate and its private key, both as PEM bytes, and converts them to and from a
 * list of two byte arrays. The null record has its own form, zero bytes, so unlike an empty but
 * filled record it stays null after being written and read.
 */
#include "persistent_data_entities/self_signed_ssl_certificate_options.h"

#include <QDebug>

#include "vudov_core/arg_list.h"
#include "vudov_core/arg_reader.h"
#include "vudov_core/to_string_builder.h"

SelfSignedSslCertificateOptions::SelfSignedSslCertificateOptions(const QByteArray &caCertificateInPem,
                                                                 const QByteArray &privateKeyInPem)
    : m_isNull(false)
    , m_caCertificateInPem(caCertificateInPem)
    , m_privateKeyInPem(privateKeyInPem)
{
}

QByteArray SelfSignedSslCertificateOptions::toByteArray() const
{
    if (m_isNull)
        return QByteArray();
    ArgList args;
    // Certificate first, then key, as fromByteArray reads them; both have one type, so a mismatch
    // would swap them without an error.
    args.appendByteArray(m_caCertificateInPem);
    args.appendByteArray(m_privateKeyInPem);
    return args.toByteArray();
}

SelfSignedSslCertificateOptions SelfSignedSslCertificateOptions::fromByteArray(const QByteArray &bytes)
{
    // Zero bytes are the normal null form, so they return before the reader can log an error.
    if (bytes.isEmpty())
        return SelfSignedSslCertificateOptions();
    ArgReader reader(bytes);
    const QByteArray caCertificateInPem = reader.readByteArray();
    const QByteArray privateKeyInPem = reader.readByteArray();
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return SelfSignedSslCertificateOptions();
    }
    return SelfSignedSslCertificateOptions(caCertificateInPem, privateKeyInPem);
}

QString SelfSignedSslCertificateOptions::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    // Only the sizes go in, which keeps the private key itself out of the text.
    builder.addInt(QStringLiteral("m_caCertificateInPem.size()"), m_caCertificateInPem.size());
    builder.addInt(QStringLiteral("m_privateKeyInPem.size()"), m_privateKeyInPem.size());
    return builder.toString();
}
