/*
 * Makes a small set of EC certificates by running openssl in one temporary folder, and hands them
 * out as file paths or as Qt objects. All the work happens in the constructor, which instance()
 * runs once: two self-signed CAs and a server request, then the extension file, then the signing
 * of the request by the first CA. The first failure ends the sequence and leaves its text in the
 * error string, which is also the validity flag. The getters read their file again on each call.
 */
#include "test_support/test_ca.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>

namespace test_support {

namespace {

constexpr int OpensslTimeoutMs = 60000;

// Returns an empty string on success and otherwise the text to show. The channels are merged
// because openssl reports its errors on stderr.
QString runOpenssl(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // waitForFinished() is also false when openssl could not be started or ran past the timeout;
    // errorString() then tells which.
    if (!process.waitForFinished(OpensslTimeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        return QStringLiteral("openssl %1 failed: %2 %3")
            .arg(arguments.join(QLatin1Char(' ')), process.errorString(), QString::fromLocal8Bit(process.readAll()));
    }
    return QString();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lives for the whole program, so peers started late still find the files.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

const TestCa &TestCa::instance()
{
    // Built on the first call, even with several threads calling. A failed attempt is kept as
    // well: later calls get the same invalid object and do not run openssl again.
    static const TestCa ca;
    return ca;
}

TestCa::TestCa()
    : m_folder(folder().path())
{
    if (!folder().isValid()) {
        m_errorString = QStringLiteral("cannot create a temporary folder");
        return;
    }
    const QString ec = QStringLiteral("ec");
    const QString curve = QStringLiteral("ec_paramgen_curve:prime256v1");
    // File names are relative because runOpenssl() works in m_folder. -nodes leaves the keys
    // unencrypted, so a peer can load them with no passphrase prompt. The third step makes only a
    // key and a request; the server certificate comes from the signing step below.
    const QList<QStringList> steps = {
        {"req", "-x509", "-newkey", ec, "-pkeyopt", curve, "-nodes", "-days", "2", "-subj", "/CN=Tolvar Test CA",
         "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign", "-keyout",
         "ca.key", "-out", "ca.crt"},
        {"req", "-x509", "-newkey", ec, "-pkeyopt", curve, "-nodes", "-days", "2", "-subj", "/CN=Unrelated Test CA",
         "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign", "-keyout",
         "other-ca.key", "-out", "other-ca.crt"},
        {"req", "-newkey", ec, "-pkeyopt", curve, "-nodes", "-subj", "/CN=localhost", "-keyout", "server.key", "-out",
         "server.csr"},
    };
    for (const QStringList &step : steps) {
        m_errorString = runOpenssl(m_folder, step);
        if (!m_errorString.isEmpty())
            return;
    }
    QFile extensions(path("server.ext"));
    if (!extensions.open(QIODevice::WriteOnly)
        || extensions.write("basicConstraints=CA:FALSE\n"
                            "keyUsage=critical,digitalSignature,keyEncipherment\n"
                            "extendedKeyUsage=serverAuth,clientAuth\n"
                            "subjectAltName=DNS:localhost,IP:127.0.0.1\n")
               < 0) {
        m_errorString = QStringLiteral("cannot write %1").arg(extensions.fileName());
        return;
    }
    // Closing flushes the buffered text to disk; openssl would otherwise find an empty or partial
    // file.
    extensions.close();
    // Needs ca.crt, ca.key and server.csr from the steps above. -CAcreateserial makes the CA's
    // serial number file, which does not exist in a new folder.
    m_errorString =
        runOpenssl(m_folder, {"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
                              "-CAcreateserial", "-days", "2", "-extfile", "server.ext", "-out", "server.crt"});
    if (!m_errorString.isEmpty())
        return;
    // openssl can succeed and Qt still fail to load the result, for instance without a working TLS
    // backend. Checking here reports that as a setup error and not as a puzzling handshake failure
    // later.
    if (caCertificate().isNull() || serverCertificate().isNull() || serverKey().isNull()
        || otherCaCertificate().isNull())
        m_errorString = QStringLiteral("openssl made files that Qt cannot read in %1").arg(m_folder);
}

QString TestCa::path(const char *name) const
{
    return QDir(m_folder).filePath(QString::fromLatin1(name));
}

QString TestCa::caCertificatePath() const
{
    return path("ca.crt");
}
QString TestCa::serverCertificatePath() const
{
    return path("server.crt");
}
QString TestCa::serverKeyPath() const
{
    return path("server.key");
}
QString TestCa::otherCaCertificatePath() const
{
    return path("other-ca.crt");
}
QString TestCa::otherCaKeyPath() const
{
    return path("other-ca.key");
}

QSslCertificate TestCa::caCertificate() const
{
    return QSslCertificate(readFile(caCertificatePath()));
}
QSslCertificate TestCa::serverCertificate() const
{
    return QSslCertificate(readFile(serverCertificatePath()));
}
QSslKey TestCa::serverKey() const
{
    // The algorithm has to agree with the "ec" keys made in the constructor; QSslKey is null when
    // it does not.
    return QSslKey(readFile(serverKeyPath()), QSsl::Ec);
}
QSslCertificate TestCa::otherCaCertificate() const
{
    return QSslCertificate(readFile(otherCaCertificatePath()));
}
QSslKey TestCa::otherCaKey() const
{
    return QSslKey(readFile(otherCaKeyPath()), QSsl::Ec);
}

void TestCa::trustInDefaultConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> certificates = configuration.caCertificates();
    // The check makes repeated calls harmless. A new default reaches only sockets created
    // afterwards, so call this before the code under test makes its own.
    if (!certificates.contains(caCertificate())) {
        certificates << caCertificate();
        configuration.setCaCertificates(certificates);
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
}

} // namespace test_support
