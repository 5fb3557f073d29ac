#include "persistent_data_entities/server_property.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/arg_list.h"

#include <QTest>

// No text of a record, and no log line written while records are built, read,
// rewritten or printed, may hold a password, private key, pass phrase or token.
class RecordSecretsTest : public QObject {
    Q_OBJECT

private:
    static QString sentinel() { return QStringLiteral("S3ntinel-Secret-7f1c"); }
    static QByteArray sentinelBytes() { return sentinel().toUtf8(); }

    static QStringList forbiddenTexts()
    {
        return {sentinel(), QString::fromLatin1(sentinelBytes().toHex()),
                QString::fromLatin1(sentinelBytes().toBase64())};
    }

    // Bytes of a record whose secret is set and whose last element is broken,
    // so the reader fails after it has read the secret.
    static QByteArray brokenAfterSecret(const QByteArray &recordBytes)
    {
        ArgList args;
        if (!ArgList::fromByteArray(recordBytes, &args) || !args.removeLast())
            qFatal("test record did not parse");
        args.appendInt32(0);
        return args.toByteArray();
    }

    static QList<ServerProperty> secretProperties()
    {
        const DirectoryServerOptions directory(
            true, HostPort(QStringLiteral("ldap"), 636), true, QStringLiteral("cn=admin"), sentinel(),
            QStringLiteral("dc=x"), QStringLiteral("uid"), true, 1000, DirectoryFieldMapping::defaultMapping());
        const ServerSslOptions ssl(true, QStringLiteral("CERT"), sentinel(), sentinel());
        const SmtpServerOptions smtp(QStringLiteral("mail"), 587, QStringLiteral("user"), sentinel(),
                                     QStringLiteral("a@b"), QStringLiteral("A"), false, false);
        const SelfSignedSslCertificateOptions selfSigned(QByteArray("CERT"), sentinelBytes());
        WebApiAccessTokens tokens;
        tokens.insert(WebApiAccessToken(1, -1, sentinelBytes()));
        return {ServerProperty::fromDirectoryServerOptions(directory), ServerProperty::fromServerSslOptions(ssl),
                ServerProperty::fromSmtpServerOptions(smtp),
                ServerProperty::fromSelfSignedSslCertificateOptions(selfSigned),
                ServerProperty::fromWebApiAccessTokens(tokens)};
    }

    static void verifyClean(const QString &text, const char *what)
    {
        for (const QString &forbidden : forbiddenTexts()) {
            if (text.contains(forbidden))
                QFAIL(qPrintable(QStringLiteral("%1 holds the secret: %2").arg(QLatin1String(what), text)));
        }
    }

private slots:
    void noSecretInTextsOrLogs()
    {
        test_support::LogCapture capture;
        QStringList texts;
        for (const ServerProperty &property : secretProperties()) {
            // The secret really is in the stored form, so the test can see a leak.
            QVERIFY(property.data().contains(sentinelBytes()));
            texts << property.toString();
            const ServerProperty reread = ServerProperty::fromTypeAndData(property.type(), property.data());
            QCOMPARE(reread, property);
            QCOMPARE(reread.data(), property.data()); // the text form leaves the secrets out
            texts << reread.toString();
            texts << ServerProperty::fromTypeAndData(property.type(), brokenAfterSecret(property.data())).toString();
        }
        const QList<ServerProperty> properties = secretProperties();
        texts << properties.at(0).toDirectoryServerOptions().toString()
              << properties.at(1).toServerSslOptions().toString() << properties.at(2).toSmtpServerOptions().toString()
              << properties.at(3).toSelfSignedSslCertificateOptions().toString()
              << properties.at(4).toWebApiAccessTokens().toString();

        // Unreadable single tokens and records: their failure lines too.
        WebApiAccessTokens::fromByteArray(brokenAfterSecret(properties.at(4).data()));
        ArgList brokenToken;
        brokenToken.appendInt64(1);
        brokenToken.appendByteArray(sentinelBytes());
        WebApiAccessToken::fromByteArray(brokenToken.toByteArray());

        for (const QString &text : qAsConst(texts))
            verifyClean(text, "toString");
        QVERIFY(!capture.records().isEmpty());
        for (const test_support::CapturedLog &record : capture.records())
            verifyClean(record.message, "log line");
    }
};

TOLVAR_TEST_CLASS(RecordSecretsTest)
#include "tst_record_secrets.moc"
