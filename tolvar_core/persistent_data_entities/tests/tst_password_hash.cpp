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
        const QString password = QString::fromUtf8("correct horse b\xC3\xA4ttery");
        const QString normal = User::passwordHashFromPassword(password);
        const QString stored = PasswordHash::make(normal);

        checkStoredForm(stored);
        QVERIFY(!stored.contains(normal));

        QVERIFY(PasswordHash::verify(password, stored));
        QVERIFY(PasswordHash::verify(normal, stored));
        QVERIFY(!PasswordHash::verify(password + QLatin1Char(' '), stored));
        QVERIFY(!PasswordHash::verify(normal.toUpper(), stored));
        QVERIFY(!PasswordHash::verify(stored, stored));
        QVERIFY(!PasswordHash::verify(QString(), stored));
        QVERIFY(!PasswordHash::needsUpgrade(stored));
    }

    void saltedAndIterationCountKept()
    {
        const QString normal = User::passwordHashFromPassword(QStringLiteral("secret"));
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
        for (const QString &candidate :
             {QString(), QStringLiteral("password"), a, b, User::passwordHashFromPassword(QString())})
            QVERIFY2(!PasswordHash::verify(candidate, a), qPrintable(candidate));
    }

    void legacyValue()
    {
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
        const QString good = PasswordHash::make(User::passwordHashFromPassword(QStringLiteral("pw")), 10);
        const QStringList parts = good.split(QLatin1Char('$'));
        QTest::newRow("empty") << QString();
        QTest::newRow("upper-case legacy") << User::passwordHashFromPassword(QStringLiteral("pw")).toUpper();
        QTest::newRow("39 hex digits") << User::passwordHashFromPassword(QStringLiteral("pw")).left(39);
        QTest::newRow("other scheme") << QString(good).replace(QStringLiteral("sha256"), QStringLiteral("sha1"));
        QTest::newRow("zero iterations") << QStringList {parts[0], "0", parts[2], parts[3]}.join('$');
        QTest::newRow("bad iteration text") << QStringList {parts[0], "ten", parts[2], parts[3]}.join('$');
        QTest::newRow("bad base64") << QStringList {parts[0], parts[1], "%%%", parts[3]}.join('$');
        QTest::newRow("empty key") << QStringList {parts[0], parts[1], parts[2], ""}.join('$');
        QTest::newRow("short key") << QStringList {parts[0], parts[1], parts[2], "AAAA"}.join('$');
        QTest::newRow("extra part") << good + QStringLiteral("$x");
    }
    void malformedStoredValues()
    {
        QFETCH(QString, stored);
        QVERIFY(!PasswordHash::verify(QStringLiteral("pw"), stored));
        QVERIFY(!PasswordHash::verify(User::passwordHashFromPassword(QStringLiteral("pw")), stored));
        QVERIFY(!PasswordHash::needsUpgrade(stored));
    }

    void normalForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNormal");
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

TOLVAR_TEST_CLASS(PasswordHashTest)
#include "tst_password_hash.moc"
