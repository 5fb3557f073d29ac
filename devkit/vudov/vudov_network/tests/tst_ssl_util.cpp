/*
 * Checks certificate making, PEM loading and the CA certificate loader against real OpenSSL data.
 * Two self-signed certificates are made once at the start, and the later tests build their input
 * from them: PEM pairs with one fault each, bundles with repeated certificates, and files in a
 * temporary directory. Log lines are captured where the loader reports its outcome that way. The
 * last test changes the default SSL configuration of the whole process.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_network/ca_certificate_loader.h"
#include "vudov_network/ssl_util.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/bio.h>
#include <openssl/pem.h>

namespace {

// The key's PEM encrypted with AES-256-CBC under the pass phrase (PKCS#8).
QByteArray encryptedKeyPem(const QSslKey &key, const QByteArray &passPhrase)
{
    // Must outlive the BIO below, which reads this buffer in place without a copy.
    const QByteArray plain = key.toPem();
    BIO *in = BIO_new_mem_buf(plain.constData(), plain.size());
    EVP_PKEY *pkey = PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr);
    BIO *out = BIO_new(BIO_s_mem());
    // The pass phrase is handed over with its length, so no callback is needed to ask for it.
    PEM_write_bio_PKCS8PrivateKey(out, pkey, EVP_aes_256_cbc(), passPhrase.constData(), passPhrase.size(), nullptr,
                                  nullptr);
    char *data = nullptr;
    const long length = BIO_get_mem_data(out, &data);
    // The data pointer leads into the memory of the output BIO, so the bytes are copied before
    // that BIO is freed.
    const QByteArray pem(data, int(length));
    BIO_free(out);
    EVP_PKEY_free(pkey);
    BIO_free(in);
    return pem;
}

} // namespace

class SslUtilTest : public QObject {
    Q_OBJECT

private:
    // Filled by initTestCase, which Qt Test runs before the other slots, and only read afterwards.
    // Two are needed for the cases with a foreign key and for order in bundles; sharing them saves
    // making 4096-bit keys in each test.
    SslCertificate m_first;
    SslCertificate m_second;

private slots:
    void initTestCase()
    {
        // The old entry must be gone afterwards: a success empties the list instead of leaving it
        // alone.
        QStringList errors {QStringLiteral("stale")};
        m_first = SslUtil::createSelfSignedCertificate(&errors);
        QVERIFY(!m_first.isNull());
        QVERIFY(errors.isEmpty());
        m_second = SslUtil::createSelfSignedCertificate(nullptr);
        QVERIFY(!m_second.isNull());
        QVERIFY(m_first != m_second);
    }

    void selfSignedCertificateFields()
    {
        const QSslCertificate &certificate = m_first.certificate();
        QCOMPARE(certificate.serialNumber(), QByteArray("01"));
        QVERIFY(certificate.subjectInfoAttributes().isEmpty());
        QVERIFY(certificate.issuerInfoAttributes().isEmpty());
        QVERIFY(certificate.isSelfSigned());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Ten minutes either way leave room for slow key generation between making the certificate
        // and this line.
        QVERIFY(qAbs(certificate.effectiveDate().secsTo(now)) < 600);
        // 1095 days are 94608000 seconds, and the span must match exactly because both ends are
        // counted from the same moment.
        QCOMPARE(certificate.effectiveDate().secsTo(certificate.expiryDate()), qint64(1095) * 24 * 3600);
        QCOMPARE(certificate.publicKey().algorithm(), QSsl::Rsa);
        QCOMPARE(certificate.publicKey().length(), 4096);
        // The text form is OpenSSL's own print, as "openssl x509 -text" shows it.
        const QString text = certificate.toText();
        // X.509 stores the version less one, so version 1 prints with 0x0. Extensions exist only
        // from version 3 on, which fits the check below that there are none.
        QVERIFY2(text.contains(QStringLiteral("Version: 1 (0x0)")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Signature Algorithm: sha384WithRSAEncryption")));
        QVERIFY(text.contains(QStringLiteral("Exponent: 65537")));
        QVERIFY(!text.contains(QStringLiteral("X509v3 extensions")));

        const QSslKey &key = m_first.key();
        QCOMPARE(key.algorithm(), QSsl::Rsa);
        QCOMPARE(key.type(), QSsl::PrivateKey);
        QCOMPARE(key.length(), 4096);
        // Each call makes a key of its own; subject, issuer and serial number are the same in both
        // certificates.
        QVERIFY(certificate.publicKey().toDer() != m_second.certificate().publicKey().toDer());
    }

    // The kind selects a branch in pemPair, and loads tells whether a record or a failure is
    // expected. A new kind needs a branch there, or it runs as the plain case.
    void pemPair_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("loads");
        QTest::newRow("plain key") << "plain" << true;
        QTest::newRow("two certificates, first is taken") << "two certificates" << true;
        QTest::newRow("encrypted key, right pass phrase") << "right pass phrase" << true;
        QTest::newRow("encrypted key, wrong pass phrase") << "wrong pass phrase" << false;
        QTest::newRow("encrypted key, no pass phrase") << "no pass phrase" << false;
        QTest::newRow("key of another certificate") << "mismatched" << false;
        QTest::newRow("certificate is garbage") << "garbage certificate" << false;
        QTest::newRow("key is missing") << "no key" << false;
    }
    void pemPair()
    {
        QFETCH(QString, kind);
        QFETCH(bool, loads);
        // Starts from a pair that loads, so each branch changes just the part its row is about.
        QByteArray certificatePem = m_first.certificate().toPem();
        QByteArray keyPem = m_first.key().toPem();
        QByteArray passPhrase;
        const QByteArray secret("s3cret pass");
        if (kind == QLatin1String("two certificates")) {
            // Appended after the first one; the result must still equal m_first, so the second
            // certificate is neither taken nor an error.
            certificatePem += m_second.certificate().toPem();
        } else if (kind == QLatin1String("right pass phrase")) {
            keyPem = encryptedKeyPem(m_first.key(), secret);
            passPhrase = secret;
        } else if (kind == QLatin1String("wrong pass phrase")) {
            keyPem = encryptedKeyPem(m_first.key(), secret);
            passPhrase = "wrong";
        } else if (kind == QLatin1String("no pass phrase")) {
            // The pass phrase stays empty, and the load has to fail by itself instead of waiting
            // for input at a terminal.
            keyPem = encryptedKeyPem(m_first.key(), secret);
        } else if (kind == QLatin1String("mismatched")) {
            keyPem = m_second.key().toPem();
        } else if (kind == QLatin1String("garbage certificate")) {
            // The PEM frame is well formed and only the content is no certificate, so finding the
            // frame is not enough to load.
            certificatePem = "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";
        } else if (kind == QLatin1String("no key")) {
            // A valid PEM text without a private key in it, which is a different case from empty
            // input.
            keyPem = certificatePem;
        }
        QVERIFY(!keyPem.isEmpty());

        QStringList errors {QStringLiteral("stale")};
        const SslCertificate result = SslUtil::certificateAndKeyFromPem(certificatePem, keyPem, passPhrase, &errors);
        // Without an error list the result is the same.
        const SslCertificate again = SslUtil::certificateAndKeyFromPem(certificatePem, keyPem, passPhrase, nullptr);
        // The failing kinds compare equal here as well, since both calls give the null record.
        QCOMPARE(result, again);
        if (loads) {
            QCOMPARE(result, m_first);
            QVERIFY(errors.isEmpty());
        } else {
            QVERIFY(result.isNull());
            QVERIFY(result.certificate().isNull());
            QVERIFY(result.key().isNull());
            QVERIFY(!errors.isEmpty());
            // On failure the list holds the lines of this call only, not those added to what the
            // caller had.
            QVERIFY(!errors.contains(QStringLiteral("stale")));
            for (const QString &line : qAsConst(errors))
                QVERIFY(!line.isEmpty());
            // Pins OpenSSL's reason text, because this pair parses without trouble and fails only
            // when key and certificate are compared.
            if (kind == QLatin1String("mismatched"))
                QVERIFY2(errors.join(QLatin1Char('\n')).contains(QStringLiteral("key values mismatch")),
                         qPrintable(errors.join(QLatin1Char('\n'))));
        }
    }

    void bundleDataKeepsEachCertificateOnce()
    {
        const QByteArray twice =
            m_first.certificate().toPem() + m_second.certificate().toPem() + m_first.certificate().toPem();
        // First, second, first becomes first, second: the earliest copy stays and the order is
        // kept.
        QCOMPARE(CaCertificateLoader::createCaCertificatesFromBundleData(twice),
                 (QList<QSslCertificate> {m_first.certificate(), m_second.certificate()}));
        // The same function takes a single certificate in binary DER form.
        QCOMPARE(CaCertificateLoader::createCaCertificatesFromBundleData(m_second.certificate().toDer()),
                 QList<QSslCertificate> {m_second.certificate()});
        QVERIFY(CaCertificateLoader::createCaCertificatesFromBundleData("no certificates").isEmpty());

        QList<QSslCertificate> list {m_second.certificate(), m_first.certificate(), m_second.certificate()};
        CaCertificateLoader::removeDuplicatedCertificates(&list);
        QCOMPARE(list, (QList<QSslCertificate> {m_second.certificate(), m_first.certificate()}));
    }

    void bundleFiles()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.crt"));
        const QString empty = dir.filePath(QStringLiteral("empty.crt"));
        {
            QFile file(good);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(m_first.certificate().toPem() + m_first.certificate().toPem());
            QFile emptyFile(empty);
            QVERIFY(emptyFile.open(QIODevice::WriteOnly));
            emptyFile.write("nothing here\n");
        }
        test_support::LogCapture capture;
        QCOMPARE(CaCertificateLoader::createCaCertificatesFromBundleFile(good),
                 QList<QSslCertificate> {m_first.certificate()});
        QVERIFY(capture.records().last().message.contains(QStringLiteral("ca-certificates created from bundle")));

        capture.clear();
        QVERIFY(CaCertificateLoader::createCaCertificatesFromBundleFile(empty).isEmpty());
        QVERIFY(capture.records().last().message.startsWith(
            QStringLiteral("No ca-certificates created from bundle file:")));
        // A file that can be read but holds no certificate is a critical line, while a file that
        // cannot be read is only a warning.
        QCOMPARE(capture.records().last().type, QtCriticalMsg);

        // Emptied before each call, so that the last record cannot come from the one before.
        capture.clear();
        QVERIFY(
            CaCertificateLoader::createCaCertificatesFromBundleFile(dir.filePath(QStringLiteral("none"))).isEmpty());
        QCOMPARE(capture.records().last().type, QtWarningMsg);
        QVERIFY(capture.records().last().message.startsWith(QStringLiteral("Cannot read file:")));
    }

    void loadExtraCaCertificatesAddsTheBundleOnce()
    {
        const QList<QSslCertificate> bundle = CaCertificateLoader::createCaCertificatesFromApplicationBundle();
        QVERIFY(!bundle.isEmpty());
        // A certificate held before loading stays.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(configuration.caCertificates() << m_first.certificate());
        // The getter returned a copy, so the added certificate counts only once the configuration
        // is set again. This default applies to the whole process and stays in place for tests
        // that run later.
        QSslConfiguration::setDefaultConfiguration(configuration);

        test_support::LogCapture capture;
        CaCertificateLoader::loadExtraCaCertificates();
        // The second call must add nothing; if it appended the bundle again, the counts below
        // would be 2.
        CaCertificateLoader::loadExtraCaCertificates();
        QVERIFY(capture.records().last().message.endsWith(
            QStringLiteral("ca-certificates are currently in the default SSL configuration.")));

        // Counts how often each certificate occurs: one for the certificate held before and one
        // for each of the bundle, so nothing is lost and nothing doubled.
        QHash<QSslCertificate, int> counts;
        for (const QSslCertificate &certificate : QSslConfiguration::defaultConfiguration().caCertificates())
            ++counts[certificate];
        QCOMPARE(counts.value(m_first.certificate()), 1);
        for (const QSslCertificate &certificate : bundle)
            QCOMPARE(counts.value(certificate), 1);
    }
};

TOLVAR_TEST_CLASS(SslUtilTest)
#include "tst_ssl_util.moc"
