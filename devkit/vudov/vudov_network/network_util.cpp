/*
 * Turns addresses and SSL errors into fixed text for logs. The SSL methods build on each other:
 * the list text is made of single error texts, and each of those contains the name looked up in a
 * table.
 */
#include "vudov_network/network_util.h"

#include <QStringList>

QString NetworkUtil::ipv4ToString(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg((address >> 24) & 0xFF)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

QString NetworkUtil::sslErrorName(QSslError::SslError error)
{
    // Written out rather than taken from Qt's meta data: the names are part of
    // our log lines and must not change with Qt.
    static const char *const names[] = {
        "NoError",
        "UnableToGetIssuerCertificate",
        "UnableToDecryptCertificateSignature",
        "UnableToDecodeIssuerPublicKey",
        "CertificateSignatureFailed",
        "CertificateNotYetValid",
        "CertificateExpired",
        "InvalidNotBeforeField",
        "InvalidNotAfterField",
        "SelfSignedCertificate",
        "SelfSignedCertificateInChain",
        "UnableToGetLocalIssuerCertificate",
        "UnableToVerifyFirstCertificate",
        "CertificateRevoked",
        "InvalidCaCertificate",
        "PathLengthExceeded",
        "InvalidPurpose",
        "CertificateUntrusted",
        "CertificateRejected",
        "SubjectIssuerMismatch",
        "AuthorityIssuerSerialNumberMismatch",
        "NoPeerCertificate",
        "HostNameMismatch",
        "NoSslSupport",
        "CertificateBlacklisted",
        "CertificateStatusUnknown",
        "OcspNoResponseFound",
        "OcspMalformedRequest",
        "OcspMalformedResponse",
        "OcspInternalError",
        "OcspTryLater",
        "OcspSigRequred",
        "OcspUnauthorized",
        "OcspResponseCannotBeTrusted",
        "OcspResponseCertIdUnknown",
        "OcspResponseExpired",
        "OcspStatusUnknown",
    };
    // The number is used directly as the table index, so the names must stay in the order of Qt's
    // enumerator values. For example, 6 gives "CertificateExpired"; a name inserted before it
    // would shift that one and all after it.
    const int value = int(error);
    if (value == -1)
        return QStringLiteral("UnspecifiedError");
    // The bound comes from the table's own size, so a name appended at the end is covered without
    // another change. The last index is now 36.
    if (value >= 0 && value < int(sizeof(names) / sizeof(names[0])))
        return QLatin1String(names[value]);
    // A value beyond the table still leaves a trace in the log: 40 gives "40".
    return QString::number(value);
}

QString NetworkUtil::sslErrorToString(const QSslError &error)
{
    return QStringLiteral("QSslError[error=") + sslErrorName(error.error()) + QStringLiteral(", errorString=")
           + error.errorString() + QLatin1Char(']');
}

QString NetworkUtil::sslErrorsToString(const QList<QSslError> &errors)
{
    QStringList texts;
    texts.reserve(errors.size());
    for (const QSslError &error : errors)
        texts << sslErrorToString(error);
    // An empty list gives "{}".
    return QLatin1Char('{') + texts.join(QStringLiteral(", ")) + QLatin1Char('}');
}
