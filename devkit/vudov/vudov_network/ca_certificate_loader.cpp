/*
 * Gathers root certificates from Qt's default configuration, the program's resources and the
 * system bundle, and installs the merged list as the new default. Bundle bytes are parsed as PEM
 * and as DER, and repeats are dropped after each merge. An unreadable or empty source is logged
 * and adds nothing, so the remaining sources still take effect.
 */
#include "vudov_network/ca_certificate_loader.h"

#include "vudov_core/file_util.h"
#include "vudov_network/impl/resources.h"
#include "vudov_network/open_ssl_provider.h"

#include <QFile>
#include <QSet>
#include <QSslConfiguration>
#include <QStringList>
#include <QtDebug>

namespace {

QStringList systemBundleCandidates()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_ANDROID)
    return {QStringLiteral("/etc/ssl/certs/ca-certificates.crt")};
#elif defined(Q_OS_MACOS) || defined(Q_OS_FREEBSD) || defined(Q_OS_OPENBSD) || defined(Q_OS_NETBSD)
    return {QStringLiteral("/etc/ssl/cert.pem")};
#else
    // With no candidate path the system step adds nothing, and the other sources remain.
    return {};
#endif
}

} // namespace

QList<QSslCertificate> CaCertificateLoader::createCaCertificatesFromBundleFile(const QString &path)
{
    QByteArray data;
    if (!FileUtil::readAll(path, &data)) {
        qWarning() << "Cannot read file:" << path;
        return {};
    }
    const QList<QSslCertificate> certificates = createCaCertificatesFromBundleData(data);
    if (certificates.isEmpty())
        qCritical() << "No ca-certificates created from bundle file:" << path;
    else
        qDebug() << certificates.size() << "ca-certificates created from bundle bundle file:" << path;
    return certificates;
}

QList<QSslCertificate> CaCertificateLoader::createCaCertificatesFromBundleData(const QByteArray &data)
{
    // The bytes do not say which format they hold, so both are tried; a parse in the wrong format
    // gives an empty list rather than an error.
    QList<QSslCertificate> certificates = QSslCertificate::fromData(data, QSsl::Pem);
    certificates.append(QSslCertificate::fromData(data, QSsl::Der));
    removeDuplicatedCertificates(&certificates);
    return certificates;
}

QList<QSslCertificate> CaCertificateLoader::createCaCertificatesFromApplicationBundle()
{
    const QList<QSslCertificate> certificates =
        createCaCertificatesFromBundleData(vudov_network_impl::Resources::instance().caCertificatesBundle());
    if (certificates.isEmpty())
        qCritical()
            << "No ca-certificates created from bundle in app resources. SSL connections may not work properly.";
    else
        qDebug() << certificates.size() << "created from bundle in app resources.";
    return certificates;
}

QList<QSslCertificate> CaCertificateLoader::createCaCertificatesFromSystemBundle()
{
    QList<QSslCertificate> certificates;
    for (const QString &path : systemBundleCandidates()) {
        // A missing bundle is passed over quietly here, whereas a present but unreadable one logs
        // a warning.
        if (QFile::exists(path))
            certificates.append(createCaCertificatesFromBundleFile(path));
    }
    removeDuplicatedCertificates(&certificates);
    return certificates;
}

void CaCertificateLoader::loadExtraCaCertificates()
{
    loadOpenSslDefaultProvider();
    // This is a copy; nothing changes for new connections until it is handed back through
    // setDefaultConfiguration below.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Qt's own certificates come first, so they are the ones kept when a bundle repeats them.
    QList<QSslCertificate> certificates = configuration.caCertificates();
    certificates.append(createCaCertificatesFromApplicationBundle());
    certificates.append(createCaCertificatesFromSystemBundle());
    const int countWithDuplicates = certificates.size();
    removeDuplicatedCertificates(&certificates);
    // For example, 140 + 130 + 130 certificates reduced to 150 unique ones report 250 ignored.
    const int duplicates = countWithDuplicates - certificates.size();
    if (duplicates > 0)
        qDebug() << duplicates << "duplicated ca-certificates ignored.";
    configuration.setCaCertificates(certificates);
    // Sockets take the default configuration when they are created, so existing ones keep the old
    // list.
    QSslConfiguration::setDefaultConfiguration(configuration);
    qDebug() << QSslConfiguration::defaultConfiguration().caCertificates().size()
             << "ca-certificates are currently in the default SSL configuration.";
}

void CaCertificateLoader::removeDuplicatedCertificates(QList<QSslCertificate> *certificates)
{
    // The set answers the lookups while the separate list keeps the order, which a QSet alone
    // would lose.
    QSet<QSslCertificate> seen;
    QList<QSslCertificate> unique;
    unique.reserve(certificates->size());
    for (const QSslCertificate &certificate : qAsConst(*certificates)) {
        if (seen.contains(certificate))
            continue;
        seen.insert(certificate);
        unique.append(certificate);
    }
    *certificates = unique;
}
