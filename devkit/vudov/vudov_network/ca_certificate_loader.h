#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

// Extends Qt's trusted roots with the bundle compiled into the program and
// the system bundle, so outgoing TLS connections can verify their peers.
class CaCertificateLoader {
public:
    static QList<QSslCertificate> createCaCertificatesFromBundleFile(const QString &path);
    // PEM and DER certificates of the bytes, each once.
    static QList<QSslCertificate> createCaCertificatesFromBundleData(const QByteArray &data);
    static QList<QSslCertificate> createCaCertificatesFromApplicationBundle();
    static QList<QSslCertificate> createCaCertificatesFromSystemBundle();
    // Once at start-up, on the main thread, before any TLS connection.
    static void loadExtraCaCertificates();

    // Keeps the first of equal certificates and the order of the rest.
    static void removeDuplicatedCertificates(QList<QSslCertificate> *certificates);
};
