/*
 * Converts the certificate options to and from their stored bytes and to a text. Both directions
 * must handle the fields in the same order, because just the values are written, without field
 * names.
 */
#include "persistent_data_entities/server_ssl_options.h"

#include <QDebug>

#include "vudov_core/arg_list.h"
#include "vudov_core/arg_reader.h"
#include "vudov_core/to_string_builder.h"

ServerSslOptions::ServerSslOptions(bool isUseCaCertificateForSsl, const QString &caCertificateInPem,
                                   const QString &caCertificatePrivateKey, const QString &privateKeyPassword)
    : m_isNull(false)
    , m_isUseCaCertificateForSsl(isUseCaCertificateForSsl)
    , m_caCertificateInPem(caCertificateInPem)
    , m_caCertificatePrivateKey(caCertificatePrivateKey)
    , m_privateKeyPassword(privateKeyPassword)
{
}

const ServerSslOptions &ServerSslOptions::defaultOptions()
{
    // Built on first use and shared by all callers; unlike a default-built record it is not null.
    static const ServerSslOptions options(false, QString(), QString(), QString());
    return options;
}

// The null flag is not written, so a null record encodes like defaultOptions() and reads back as
// non-null.
QByteArray ServerSslOptions::toByteArray() const
{
    ArgList args;
    args.appendBool(m_isUseCaCertificateForSsl);
    args.appendString(m_caCertificateInPem);
    args.appendString(m_caCertificatePrivateKey);
    args.appendString(m_privateKeyPassword);
    return args.toByteArray();
}

ServerSslOptions ServerSslOptions::fromByteArray(const QByteArray &bytes)
{
    ArgReader reader(bytes);
    // Separate statements fix the read order; C++ leaves the evaluation order of constructor
    // arguments open.
    const bool isUseCaCertificateForSsl = reader.readBool();
    const QString caCertificateInPem = reader.readString();
    const QString caCertificatePrivateKey = reader.readString();
    const QString privateKeyPassword = reader.readString();
    // One check after the four reads is enough as long as the reader remembers an earlier failure.
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return ServerSslOptions();
    }
    return ServerSslOptions(isUseCaCertificateForSsl, caCertificateInPem, caCertificatePrivateKey, privateKeyPassword);
}

QString ServerSslOptions::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addBool(QStringLiteral("m_isUseCaCertificateForSsl"), m_isUseCaCertificateForSsl);
    builder.addString(QStringLiteral("m_caCertificateInPem"), m_caCertificateInPem);
    return builder.toString();
}
