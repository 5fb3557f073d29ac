#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>

// The certificate that server benchmarks' children present over loopback TLS.
namespace bench_tls {

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The run's self-signed RSA 4096 certificate for 127.0.0.1 and its key as PEM
// files in a folder of their own, made once with the openssl command: "" when
// that failed.
inline const QString &certificateFolder()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:4096", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", folder.filePath("key.pem"), "-out",
                       folder.filePath("certificate.pem")});
        return openssl.waitForFinished(60000) && openssl.exitCode() == 0 ? folder.path() : QString();
    }();
    return path;
}

// What the clients trust: that certificate alone.
inline QSslCertificate certificate()
{
    return QSslCertificate(readFile(certificateFolder() + QStringLiteral("/certificate.pem")));
}

} // namespace bench_tls
