/*
 * Checks AesCrypt by its results and its log lines. Encrypted data is split into a 16-byte IV and
 * the ciphertext, and the ciphertext must equal what OpenSSL's AES-256-CTR gives for the same key
 * and IV. The failure cases must give an empty result and exactly one critical line, while the
 * round trips log nothing. Because constructing AesCrypt logs as well, a test that counts lines
 * makes the object before it starts the capture.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_network/aes_crypt.h"

#include <QSet>
#include <QTest>

#include <openssl/evp.h>

namespace {

// Repeatable data without random input: seed 5 gives 5, 36, 67 and so on, cut to a byte. As 31 is
// odd, the pattern repeats only after 256 bytes.
QByteArray patternBytes(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 31 + seed);
    return bytes;
}

// AES-256-CTR straight through OpenSSL, for checking the byte layout.
QByteArray referenceCtr(const QByteArray &data, const QByteArray &key, const QByteArray &iv)
{
    // CTR works as a stream cipher: the output is as long as the input and nothing is held back
    // for a final call, so one update gives it all.
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    QByteArray out(data.size(), '\0');
    int length = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_ctr(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                       reinterpret_cast<const unsigned char *>(iv.constData()));
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &length,
                      reinterpret_cast<const unsigned char *>(data.constData()), data.size());
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

} // namespace

class AesCryptTest : public QObject {
    Q_OBJECT

private slots:
    // Sizes on both sides of the 16-byte AES block, where a padded mode would change the length;
    // 160 bytes run with padding on and off and must grow by the same 16.
    void roundTrip_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("padding");
        QTest::newRow("1 byte") << 1 << true;
        QTest::newRow("15 bytes") << 15 << true;
        QTest::newRow("16 bytes") << 16 << true;
        QTest::newRow("datagram") << 160 << true;
        QTest::newRow("datagram, padding off") << 160 << false;
        QTest::newRow("17 bytes, padding off") << 17 << false;
        QTest::newRow("large") << 100003 << true;
    }
    void roundTrip()
    {
        QFETCH(int, size);
        QFETCH(bool, padding);
        AesCrypt crypt;
        QVERIFY(crypt.setPaddingEnabled(padding));
        const QByteArray key = AesCrypt::generateKey();
        const QByteArray data = patternBytes(size, 5);
        test_support::LogCapture capture;
        const QByteArray first = crypt.encrypt(data, key);
        const QByteArray second = crypt.encrypt(data, key);
        QCOMPARE(first.size(), size + 16);
        QCOMPARE(second.size(), size + 16);
        // A fresh IV each time, and the IV is the CTR counter block.
        QVERIFY(first.left(16) != second.left(16));
        // Very short ciphertexts can agree by chance under two IVs (a single byte once in 256
        // runs), so below 4 bytes this check is waived.
        QVERIFY(first.mid(16) != second.mid(16) || size < 4);
        QCOMPARE(first.mid(16), referenceCtr(data, key, first.left(16)));
        QCOMPARE(crypt.decrypt(first, key), data);
        QCOMPARE(crypt.decrypt(second, key), data);
        QVERIFY(capture.records().isEmpty());
    }

    // CTR itself cannot tell a wrong key: decrypt returns 64 bytes of other data rather than an
    // empty result, so a caller cannot take a non-empty result as proof of the key.
    void wrongKeyGivesNoiseOfTheSameLength()
    {
        AesCrypt crypt;
        const QByteArray data = patternBytes(64, 1);
        const QByteArray encrypted = crypt.encrypt(data, AesCrypt::generateKey());
        const QByteArray decrypted = crypt.decrypt(encrypted, AesCrypt::generateKey());
        QCOMPARE(decrypted.size(), data.size());
        QVERIFY(decrypted != data);
    }

    // Each row has one fault. Decrypting 15 bytes is one short of an IV, while the 31-byte key
    // comes with 40 bytes of data, enough to leave the key size as the only reason to fail.
    void failures_data()
    {
        QTest::addColumn<bool>("encrypting");
        QTest::addColumn<int>("dataSize");
        QTest::addColumn<int>("keySize");
        QTest::addColumn<QString>("message");
        QTest::newRow("encrypt empty") << true << 0 << 32 << "Insufficient input data";
        QTest::newRow("decrypt empty") << false << 0 << 32 << "Insufficient input data";
        QTest::newRow("decrypt 15 bytes") << false << 15 << 32 << "Insufficient input data";
        QTest::newRow("encrypt key 31") << true << 10 << 31 << "Invalid crypt key size.";
        QTest::newRow("encrypt key 33") << true << 10 << 33 << "Invalid crypt key size.";
        QTest::newRow("decrypt key 31") << false << 40 << 31 << "Invalid crypt key size.";
        QTest::newRow("encrypt empty key") << true << 10 << 0 << "Invalid crypt key size.";
    }
    void failures()
    {
        QFETCH(bool, encrypting);
        QFETCH(int, dataSize);
        QFETCH(int, keySize);
        QFETCH(QString, message);
        AesCrypt crypt;
        const QByteArray data = patternBytes(dataSize, 2);
        const QByteArray key = patternBytes(keySize, 3);
        test_support::LogCapture capture;
        const QByteArray result = encrypting ? crypt.encrypt(data, key) : crypt.decrypt(data, key);
        QVERIFY(result.isEmpty());
        QCOMPARE(capture.records().size(), 1);
        QCOMPARE(capture.records().first().type, QtCriticalMsg);
        QCOMPARE(capture.records().first().message, message);
    }

    // Sixteen bytes are a whole IV followed by no ciphertext, so the empty result is a correct one
    // and nothing is logged; with 15 bytes the result is empty too, but with a critical line.
    void decryptingOnlyAnIvGivesNothingSilently()
    {
        AesCrypt crypt;
        test_support::LogCapture capture;
        QVERIFY(crypt.decrypt(patternBytes(16, 4), AesCrypt::generateKey()).isEmpty());
        QVERIFY(capture.records().isEmpty());
    }

    void generatedKeys()
    {
        QSet<QByteArray> keys;
        for (int i = 0; i < 50; ++i) {
            const QByteArray key = AesCrypt::generateKey();
            QCOMPARE(key.size(), 32);
            keys.insert(key);
        }
        // The set drops duplicates, so 50 entries mean that no key came twice.
        QCOMPARE(keys.size(), 50);
    }

    void constructionLogsTheCipher()
    {
        // Started before the constructor here, since its lines are what is checked.
        test_support::LogCapture capture;
        AesCrypt crypt;
        QVERIFY(capture.messages().first().startsWith(QStringLiteral("OpenSSL version: OpenSSL 3")));
        QCOMPARE(capture.messages().last(),
                 QStringLiteral("AesCryptImpl initialized: cipher type = AES-256-CTR, key length = 32, IV size = 16, "
                                "block size = 1"));
    }
};

TOLVAR_TEST_CLASS(AesCryptTest)
#include "tst_aes_crypt.moc"
