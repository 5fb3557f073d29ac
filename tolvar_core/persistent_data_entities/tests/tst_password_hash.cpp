/*
 * Checks how a password becomes a stored value and how a candidate is matched against one.
 * User::passwordHashFromPassword turns the password into its normal form, PasswordHash::make
 * derives a salted value from that, and verify accepts either the password or the normal form. A
 * bare normal form is also the legacy kind of stored value, the one needsUpgrade reports. Slots
 * ending in _data fill a table which Qt Test then feeds, row by row, to the slot of the same name
 * without the suffix, so column names and types must agree in both.
 */
#include "persistent_data_entities/password_hash.h"
#include "persistent_data_entities/user.h"
#include "test_support/test_registry.h"

#include <QTest>

class PasswordHashTest : public QObject {
    Q_OBJECT

private:
    // Prefix, default iteration count, 16-byte salt and 32-byte key.
    static void checkStoredForm(const QString &stored)
    {
        // The base64 alphabet has no dollar sign, so salt and key bytes cannot add parts to the
        // split. A failed QCOMPARE returns from this helper alone: the test is marked as failed,
        // but its caller runs on.
        const QStringList parts = stored.split(QLatin1Char('$'));
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts.at(0), QStringLiteral("pbkdf2-sha256"));
        QCOMPARE(parts.at(1), QStringLiteral("100000"));
        QCOMPARE(QByteArray::fromBase64(parts.at(2).toLatin1()).size(), 16);
        QCOMPARE(QByteArray::fromBase64(parts.at(3).toLatin1()).size(), 32);
    }

private slots:
    void madeValue()
    {
        // The umlaut is spelled as its two UTF-8 bytes, so the text does not depend on the
        // encoding of the source.
        const QString password = QString::fromUtf8("correct horse b\xC3\xA4ttery");
        const QString normal = User::passwordHashFromPassword(password);
        const QString stored = PasswordHash::make(normal);

        checkStoredForm(stored);
        QVERIFY(!stored.contains(normal));

        QVERIFY(PasswordHash::verify(password, stored));
        QVERIFY(PasswordHash::verify(normal, stored));
        // Near misses must fail: a trailing space is not trimmed, the normal form is
        // case-sensitive, and the stored text is not accepted as a password for itself.
        QVERIFY(!PasswordHash::verify(password + QLatin1Char(' '), stored));
        QVERIFY(!PasswordHash::verify(normal.toUpper(), stored));
        QVERIFY(!PasswordHash::verify(stored, stored));
        QVERIFY(!PasswordHash::verify(QString(), stored));
        QVERIFY(!PasswordHash::needsUpgrade(stored));
    }

    void saltedAndIterationCountKept()
    {
        const QString normal = User::passwordHashFromPassword(QStringLiteral("secret"));
        // The salt differs between the two calls, so equal input gives different text. A candidate
        // therefore has to go through verify; comparing with the result of a second make would not
        // work. The count of 1000 travels in the second part, and verify gets it from there, as
        // its caller passes none.
        const QString a = PasswordHash::make(normal, 1000);
        const QString b = PasswordHash::make(normal, 1000);
        QVERIFY(a != b);
        QVERIFY(a.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
        QVERIFY(PasswordHash::verify(QStringLiteral("secret"), a));
        QVERIFY(PasswordHash::verify(QStringLiteral("secret"), b));
    }

    void unmatchableValue()
    {
        const QString a = PasswordHash::makeUnmatchable();
        const QString b = PasswordHash::makeUnmatchable();
        QVERIFY(a != b);
        // The format of a made value, so nothing tells such accounts apart.
        checkStoredForm(a);
        QVERIFY(!PasswordHash::needsUpgrade(a));
        // The candidates include the value itself, a second value of the same kind and the normal
        // form of the empty password. The last would match if the value had been derived from an
        // empty password.
        for (const QString &candidate :
             {QString(), QStringLiteral("password"), a, b, User::passwordHashFromPassword(QString())})
            QVERIFY2(!PasswordHash::verify(candidate, a), qPrintable(candidate));
    }

    void legacyValue()
    {
        // A legacy stored value is the normal form with no scheme, count or salt around it. It can
        // thus be handed to make as it is, and an upgrade needs no knowledge of the password.
        const QString legacy = User::passwordHashFromPassword(QStringLiteral("secret"));
        QVERIFY(PasswordHash::needsUpgrade(legacy));
        QVERIFY(PasswordHash::verify(QStringLiteral("secret"), legacy));
        QVERIFY(PasswordHash::verify(legacy, legacy));
        QVERIFY(!PasswordHash::verify(QStringLiteral("Secret"), legacy));
        QVERIFY(!PasswordHash::verify(legacy.toUpper(), legacy));
        // The upgrade keeps both forms working.
        const QString upgraded = PasswordHash::make(legacy, 1000);
        QVERIFY(PasswordHash::verify(QStringLiteral("secret"), upgraded));
        QVERIFY(PasswordHash::verify(legacy, upgraded));
    }

    void malformedStoredValues_data()
    {
        QTest::addColumn<QString>("stored");
        // Rows built from this value spoil one part and keep the rest good for "pw", so a match
        // there would mean that the damage went unnoticed.
        const QString good = PasswordHash::make(User::passwordHashFromPassword(QStringLiteral("pw")), 10);
        const QStringList parts = good.split(QLatin1Char('$'));
        QTest::newRow("empty") << QString();
        QTest::newRow("upper-case legacy") << User::passwordHashFromPassword(QStringLiteral("pw")).toUpper();
        QTest::newRow("39 hex digits") << User::passwordHashFromPassword(QStringLiteral("pw")).left(39);
        // QString::replace changes its object, hence the copy: the last row still needs the intact
        // value.
        QTest::newRow("other scheme") << QString(good).replace(QStringLiteral("sha256"), QStringLiteral("sha1"));
        QTest::newRow("zero iterations") << QStringList {parts[0], "0", parts[2], parts[3]}.join('$');
        QTest::newRow("bad iteration text") << QStringList {parts[0], "ten", parts[2], parts[3]}.join('$');
        // By default QByteArray::fromBase64 skips characters outside its alphabet, so this text
        // decodes to an empty salt without any error from the decoder.
        QTest::newRow("bad base64") << QStringList {parts[0], parts[1], "%%%", parts[3]}.join('$');
        QTest::newRow("empty key") << QStringList {parts[0], parts[1], parts[2], ""}.join('$');
        // Four base64 characters decode to 3 bytes, where a made value has a key of 32.
        QTest::newRow("short key") << QStringList {parts[0], parts[1], parts[2], "AAAA"}.join('$');
        QTest::newRow("extra part") << good + QStringLiteral("$x");
    }
    void malformedStoredValues()
    {
        QFETCH(QString, stored);
        QVERIFY(!PasswordHash::verify(QStringLiteral("pw"), stored));
        QVERIFY(!PasswordHash::verify(User::passwordHashFromPassword(QStringLiteral("pw")), stored));
        // A damaged value must not be offered for upgrade, because make would then derive from
        // text that is not a normal form.
        QVERIFY(!PasswordHash::needsUpgrade(stored));
    }

    // RFC 7914, section 11: the PBKDF2-HMAC-SHA-256 vectors.
    void derivedKey_data()
    {
        QTest::addColumn<QByteArray>("secret");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("iterations");
        QTest::addColumn<QByteArray>("keyHex");
        QTest::newRow("passwd, salt, 1") << QByteArray("passwd") << QByteArray("salt") << 1
                                         << QByteArray(
                                                "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                                                "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
        QTest::newRow("Password, NaCl, 80000")
            << QByteArray("Password") << QByteArray("NaCl") << 80000
            << QByteArray("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                          "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
    }
    void derivedKey()
    {
        QFETCH(QByteArray, secret);
        QFETCH(QByteArray, salt);
        QFETCH(int, iterations);
        QFETCH(QByteArray, keyHex);
        // SHA-256 yields 32 bytes per PBKDF2 block, so 64 bytes take two blocks and test the block
        // counter as well as the iterations.
        QCOMPARE(PasswordHash::deriveKey(secret, salt, iterations, 64).toHex(), keyHex);
        // The stored key is the first 32 bytes of the same stream.
        QCOMPARE(PasswordHash::deriveKey(secret, salt, iterations).toHex(), keyHex.left(64));
    }

    // Stored forms made by the derivation before this one (OpenSSL's): each
    // still verifies with its password and its normal form, and not with a
    // near miss.
    void earlierStoredForms_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("stored");
        QTest::newRow("ascii, default count")
            << QStringLiteral("secret")
            << QStringLiteral(
                   "pbkdf2-sha256$100000$3Fe8ULOwB6Yk1t/sPdpkew==$HzWX7GyvFePHVoNhHJyLLBykJAtl+jI3UOZKljjI1pM=");
        QTest::newRow("umlaut, default count")
            << QString::fromUtf8("correct horse b\xC3\xA4ttery")
            << QStringLiteral(
                   "pbkdf2-sha256$100000$gcsIg9e1wDmOhlMHxCAWhA==$O5Qysvb225GGsI7f9xYWxAC8G2wh4+qVcjzqE0ev9NY=");
        // An empty password is a valid one here: it matches a value derived from it and is not
        // refused for being empty.
        QTest::newRow("empty password")
            << QString()
            << QStringLiteral(
                   "pbkdf2-sha256$100000$Nru7rIU4TyvvEgTU0T9XHA==$BLTUrYERFHJ4TqUAV04zopvlqEw3ygp4F6oqPKttFF8=");
        QTest::newRow("one iteration")
            << QStringLiteral("pw")
            << QStringLiteral("pbkdf2-sha256$1$1VpiCBiPynTsmGlkHL7mRw==$VZrDmLTH18HxRDQUFBS7BlnmUeVRNANzwcZeTKPEnsU=");
        QTest::newRow("1000 iterations")
            << QStringLiteral("Tr0ub4dor&3")
            << QStringLiteral(
                   "pbkdf2-sha256$1000$yffIbQmeXuIyo4kfFjZt+Q==$kqs7KAjgZZv7A0udmkKH2NL5YS3KFKPqa8E1KrXSKjo=");
        QTest::newRow("200 characters, 2000 iterations")
            << QString(200, QLatin1Char('x'))
            << QStringLiteral(
                   "pbkdf2-sha256$2000$tGl/ohY/BGoNDEx4TDTU0A==$1bX/SjjdXHxg5pYRO4sJE0Kg5gfnHywANr21c5xMInA=");
    }
    void earlierStoredForms()
    {
        QFETCH(QString, password);
        QFETCH(QString, stored);
        QVERIFY(PasswordHash::verify(password, stored));
        QVERIFY(PasswordHash::verify(User::passwordHashFromPassword(password), stored));
        QVERIFY(!PasswordHash::verify(password + QLatin1Char('!'), stored));
        // A count below the default, even 1, does not call for an upgrade.
        QVERIFY(!PasswordHash::needsUpgrade(stored));
    }

    void normalForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNormal");
        // The rows sit on both sides of the rule: exactly 40 digits from 0 to 9 and a to f, in
        // lower case. One row has a digit too many, and another starts with g, the first letter
        // past the range.
        QTest::newRow("sha-1 hex") << "da39a3ee5e6b4b0d3255bfef95601890afd80709" << true;
        QTest::newRow("upper case") << "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709" << false;
        QTest::newRow("41 digits") << "da39a3ee5e6b4b0d3255bfef95601890afd807090" << false;
        QTest::newRow("non-hex letter") << "ga39a3ee5e6b4b0d3255bfef95601890afd80709" << false;
        QTest::newRow("empty") << "" << false;
    }
    void normalForm()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNormal);
        QCOMPARE(PasswordHash::isNormalForm(text), isNormal);
        QCOMPARE(PasswordHash::needsUpgrade(text), isNormal);
    }
};

// The moc output included after this has to follow the class, because the Q_OBJECT class is
// defined in a .cpp and not in a header.
TOLVAR_TEST_CLASS(PasswordHashTest)
#include "tst_password_hash.moc"
