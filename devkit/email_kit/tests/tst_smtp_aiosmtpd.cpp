/*
 * Sends real mails through SmtpClientImpl to a running aiosmtpd server and compares what the
 * server stored with what the composer made. One server serves the whole class; init() puts the
 * test CA in the default TLS configuration and notes how many mails are already stored, so a test
 * reads those past that mark. The tests follow one pattern: capture the log, make a client, attach
 * a recorder, queue mails, wait for outcomes, then check outcomes, stored mails and log lines.
 */
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTest>

#include <memory>

#include "email_kit/impl/smtp_client_impl.h"
#include "email_kit/impl/smtp_mail_sender.h"
#include "mail_test_util.h"
#include "smtp_test_util.h"
#include "test_support/log_capture.h"
#include "test_support/smtp_test_server.h"
#include "test_support/test_ca.h"
#include "test_support/test_registry.h"

using email_kit_impl::SmtpClientImpl;
using email_kit_impl::SmtpMailSender;
using test_support::LogCapture;
using test_support::SmtpTestServer;

namespace {

constexpr int ShortReconnectDelayMs = 200;
// 800 ms, four times the reconnect delay given to the clients: a client that retried after a final
// error would have opened its second connection by then and shown up in the log.
constexpr int NoRetryWaitMs = 4 * ShortReconnectDelayMs;
constexpr int ArrivalTimeoutMs = 20000;

// Date and boundary differ from one composition to the next.
QByteArray withoutVaryingParts(QByteArray message)
{
    QString text = QString::fromUtf8(message);
    text.replace(QRegularExpression(QStringLiteral("Date: [^\\r]*\\r\\n")), QStringLiteral("Date: -\r\n"));
    // The word boundaries keep a longer run of hex digits from matching. The MIME boundary is
    // found in the header after the equals sign and in the delimiters after the dashes, neither of
    // which is a word character.
    text.replace(QRegularExpression(QStringLiteral("\\b[0-9a-f]{32}\\b")), QStringLiteral("BOUNDARY"));
    return text.toUtf8();
}

// What a server stores of the composed bytes: dot-stuffing undone, without
// the end-of-data line.
QByteArray asReceived(const QByteArray &composed)
{
    // The last three bytes are the dot with its CR LF; the line break before them belongs to the
    // content and stays.
    QByteArray content = composed.left(composed.size() - 3);
    // For example, a sent line ...two goes back to ..two. The first line of a message needs no
    // such step, as it is a header.
    content.replace("\r\n..", "\r\n.");
    return content;
}

QByteArray attachmentData(const QByteArray &content)
{
    const QByteArray header = "Content-Transfer-Encoding: base64\r\n\r\n";
    const int start = content.indexOf(header);
    if (start < 0)
        return QByteArray();
    // A dash is not in the Base64 alphabet used here, so the first line break followed by two
    // dashes is the delimiter after the data.
    const int end = content.indexOf("\r\n--", start);
    return QByteArray::fromBase64(content.mid(start + header.size(), end - start - header.size()));
}

} // namespace

class SmtpAiosmtpdTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. A failed check here makes Qt Test skip the whole class, with the
    // reason in the message.
    void initTestCase()
    {
        const test_support::TestCa &ca = test_support::TestCa::instance();
        QVERIFY2(ca.isValid(), qPrintable(ca.errorString()));
        m_server = std::make_unique<SmtpTestServer>();
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    }

    // Runs before each test and each data row. The guard is made before the default configuration
    // is touched and released in cleanup(), so it encloses the changes made here and in
    // certificateOfAnotherCaIsFinal().
    void init()
    {
        m_tlsGuard = std::make_unique<DefaultTlsConfigurationGuard>();
        test_support::TestCa::instance().trustInDefaultConfiguration();
        m_received = m_server->receivedMails().size();
    }

    // Qt Test calls this after a failed test as well, so the guard goes even when a QVERIFY
    // returned early.
    void cleanup() { m_tlsGuard.reset(); }

    void cleanupTestCase() { m_server.reset(); }

    void sessionsDeliverMailAsComposed_data()
    {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QStringList>("logLines");
        QTest::newRow("starttls") << "starttls"
                                  << QStringList {"Sending STARTTLS command...", "Starting AUTH PLAIN..."};
        QTest::newRow("login") << "login"
                               << QStringList {"Sending STARTTLS command...", "Starting AUTH LOGIN...",
                                               "Sending AUTH LOGIN USERNAME credential",
                                               "Sending AUTH LOGIN PASSWORD credential"};
        QTest::newRow("smtps") << "smtps" << QStringList {"Starting client encryption...", "Starting AUTH PLAIN..."};
    }

    void sessionsDeliverMailAsComposed()
    {
        QFETCH(QString, instance);
        QFETCH(QStringList, logLines);
        // The body has a line with a lone dot, which without dot-stuffing would end the mail
        // early, and it mixes LF, CR and CR LF. The recipients cover a name outside ASCII and no
        // name at all.
        MailMessage first(MailAddress(QStringLiteral("server@example.org"), QStringLiteral("Tolvar Server")),
                          {MailAddress(QStringLiteral("ann@example.org"), QStringLiteral("Ann \u00c5berg")),
                           MailAddress(QStringLiteral("ben@example.org"), QString())},
                          QStringLiteral("Verification code"), QStringLiteral("Your code:\n.\n..42\r.end\r\n"),
                          MailContentType::PlainText);
        QByteArray bytes(100 * 1024, Qt::Uninitialized);
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 131 + i / 1000) & 0xff);
        MailMessage second = testMail(QStringLiteral("ann@example.org"), QStringLiteral("Report"));
        second.addAttachment(MailAttachment(bytes, QStringLiteral("report.bin"), QString()));

        LogCapture capture;
        SmtpClientImpl client(configFor(instance), QString(), nullptr, ShortReconnectDelayMs);
        OutcomeRecorder recorder(&client);
        // Both mails are queued before the test starts to wait, so the second has to wait behind
        // the first, and the order of the outcomes shows the order of sending.
        QVERIFY(client.send(first, "first"));
        QVERIFY(client.send(second, "second"));
        QVERIFY2(recorder.waitFor(2, ArrivalTimeoutMs), qPrintable(capture.messages().join('\n')));
        QCOMPARE(recorder.outcomes, QStringList({outcome("first", SmtpClientError::NoError),
                                                 outcome("second", SmtpClientError::NoError)}));
        const QList<test_support::ReceivedMail> mails = m_server->receivedMails().mid(m_received);
        QCOMPARE(mails.size(), 2);
        QCOMPARE(mails.at(0).instance, instance);
        QCOMPARE(mails.at(0).mailFrom, QStringLiteral("server@example.org"));
        QCOMPARE(mails.at(0).recipients, QStringList({"ann@example.org", "ben@example.org"}));
        const QDateTime now = QDateTime::currentDateTime();
        // 32 hex digits of whatever value would do: withoutVaryingParts() turns them into the same
        // word as the random boundary in the received mail. It masks the differing dates in the
        // same way.
        const QString boundary(32, QLatin1Char('0'));
        QCOMPARE(withoutVaryingParts(mails.at(0).content),
                 withoutVaryingParts(asReceived(SmtpMailSender::composeMessage(first, now, boundary))));
        QCOMPARE(withoutVaryingParts(mails.at(1).content),
                 withoutVaryingParts(asReceived(SmtpMailSender::composeMessage(second, now, boundary))));
        QVERIFY(mails.at(0).content.contains("\r\n.\r\n..42\r\n.end\r\n"));
        QCOMPARE(attachmentData(mails.at(1).content), bytes);

        // One session carried both.
        QCOMPARE(countMessages(capture, QStringLiteral("Connecting to: ")), 1);
        for (const QString &line : logLines)
            QVERIFY2(countMessages(capture, line) >= 1, qPrintable(line));
        QCOMPARE(leakedSecret(capture, SmtpTestServer::userName(), SmtpTestServer::password()), QString());
    }

    // aiosmtpd refuses a line over 1000 octets, as a strict server does.
    void lineOf5000CharactersArrivesIntact()
    {
        // 14 characters with 16 octets in UTF-8. 5000 characters hold 357 rounds and the first two
        // letters of the next, 5714 octets in one line.
        const QString words = QStringLiteral("Tolvar = \u00e9t\u00e9. ");
        QString line;
        for (int i = 0; i < 5000; ++i)
            line += words.at(i % words.size());
        const QString body = QStringLiteral("Before\n") + line + QStringLiteral("\nAfter");
        LogCapture capture;
        SmtpClientImpl client(configFor(QStringLiteral("starttls")), QString(), nullptr, ShortReconnectDelayMs);
        OutcomeRecorder recorder(&client);
        QVERIFY(client.send(testMail(QStringLiteral("ann@example.org"), QStringLiteral("Long line"), body), "long"));
        QVERIFY2(recorder.waitFor(1, ArrivalTimeoutMs), qPrintable(capture.messages().join('\n')));
        QCOMPARE(recorder.outcomes, QStringList {outcome("long", SmtpClientError::NoError)});
        const QList<test_support::ReceivedMail> mails = m_server->receivedMails().mid(m_received);
        QCOMPARE(mails.size(), 1);
        QVERIFY(mails.first().content.contains("\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"));
        QCOMPARE(QString::fromUtf8(decodeQuotedPrintable(bodyOf(mails.first().content))),
                 QStringLiteral("Before\r\n") + line + QStringLiteral("\r\nAfter\r\n"));
    }

    void wrongPasswordFailsEveryQueuedMail()
    {
        const QString wrong = QStringLiteral("Not-the-Pass-9");
        LogCapture capture;
        SmtpClientImpl client(
            SmtpClientConfig(QStringLiteral("127.0.0.1"), m_server->starttlsPort(), SmtpTestServer::userName(), wrong),
            QString(), nullptr, ShortReconnectDelayMs);
        OutcomeRecorder recorder(&client);
        QVERIFY(client.send(testMail(QStringLiteral("ann@example.org"), QStringLiteral("a")), "a"));
        QVERIFY(client.send(testMail(QStringLiteral("ann@example.org"), QStringLiteral("b")), "b"));
        QVERIFY2(recorder.waitFor(2, ArrivalTimeoutMs), qPrintable(capture.messages().join('\n')));
        // One rejected login settles the whole queue: the second mail gets the same error without
        // a connection or login attempt of its own, as the counts below show.
        QCOMPARE(recorder.outcomes, QStringList({outcome("a", SmtpClientError::AuthenticationFailed),
                                                 outcome("b", SmtpClientError::AuthenticationFailed)}));
        QTest::qWait(NoRetryWaitMs);
        QCOMPARE(countMessages(capture, QStringLiteral("Connecting to: ")), 1);
        QCOMPARE(countMessages(capture, QStringLiteral("SMTP AUTH procedure failed, code: ")), 1);
        QCOMPARE(m_server->receivedMails().size(), m_received);
        // The log is searched for the wrong password, since that is the one the client was given.
        QCOMPARE(leakedSecret(capture, SmtpTestServer::userName(), wrong), QString());
    }

    void certificateOfAnotherCaIsFinal_data()
    {
        QTest::addColumn<QString>("instance");
        QTest::newRow("starttls") << "starttls";
        QTest::newRow("smtps") << "smtps";
    }

    void certificateOfAnotherCaIsFinal()
    {
        QFETCH(QString, instance);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        // Replaces the whole CA list, so the issuer of the server's certificate is no longer among
        // the trusted ones. This has to be done before the client is made, because a new
        // QSslSocket takes over the default configuration.
        configuration.setCaCertificates({test_support::TestCa::instance().otherCaCertificate()});
        QSslConfiguration::setDefaultConfiguration(configuration);
        LogCapture capture;
        SmtpClientImpl client(configFor(instance), QString(), nullptr, ShortReconnectDelayMs);
        OutcomeRecorder recorder(&client);
        QVERIFY(client.send(testMail(QStringLiteral("ann@example.org"), QStringLiteral("a")), "a"));
        QVERIFY(recorder.waitFor(1, ArrivalTimeoutMs));
        QCOMPARE(recorder.outcomes, QStringList {outcome("a", SmtpClientError::ConnectionFailed)});
        QTest::qWait(NoRetryWaitMs);
        QCOMPARE(countMessages(capture, QStringLiteral("SSL Handshake failed: ")), 1);
        QVERIFY(countMessages(capture, QStringLiteral("Socket Error: ")) >= 1);
        QCOMPARE(countMessages(capture, QStringLiteral("Connecting to: ")), 1);
        // The handshake fails before login starts, so no credentials go to a server that could not
        // be identified.
        QCOMPARE(countMessages(capture, QStringLiteral("Starting AUTH")), 0);
        QCOMPARE(leakedSecret(capture, SmtpTestServer::userName(), SmtpTestServer::password()), QString());
    }

    void refusedRecipientIsResetAndTheQueueGoesOn()
    {
        LogCapture capture;
        SmtpClientImpl client(configFor(QStringLiteral("starttls")), QString(), nullptr, ShortReconnectDelayMs);
        OutcomeRecorder recorder(&client);
        // The 550 concerns one mail. It fails without a retry, and the next goes over the same
        // connection, which the single Connecting line proves.
        QVERIFY(client.send(testMail(SmtpTestServer::refusedRecipient(), QStringLiteral("a")), "a"));
        QVERIFY(client.send(testMail(QStringLiteral("ann@example.org"), QStringLiteral("b")), "b"));
        QVERIFY(recorder.waitFor(2, ArrivalTimeoutMs));
        QCOMPARE(recorder.outcomes, QStringList({outcome("a", SmtpClientError::ServerInternalError),
                                                 outcome("b", SmtpClientError::NoError)}));
        const QList<test_support::ReceivedMail> mails = m_server->receivedMails().mid(m_received);
        QCOMPARE(mails.size(), 1);
        QCOMPARE(mails.at(0).recipients, QStringList {"ann@example.org"});
        const QList<test_support::CapturedLog> refused =
            capture.matching(QStringLiteral("SMTP Server RECEIPT TO command failed, code: "));
        QCOMPARE(refused.size(), 1);
        QVERIFY(refused.first().message.contains(QStringLiteral("550")));
        QCOMPARE(countMessages(capture, QStringLiteral("Connecting to: ")), 1);
    }

private:
    // Chooses port and security mode by instance name; a name that no branch matches gets the
    // STARTTLS port. The bool at the end, where given, says whether an unencrypted session is
    // allowed.
    SmtpClientConfig configFor(const QString &instance) const
    {
        const QString host = QStringLiteral("127.0.0.1");
        const QString user = SmtpTestServer::userName();
        const QString password = SmtpTestServer::password();
        if (instance == QLatin1String("smtps"))
            return SmtpClientConfig(SmtpClientConfig::Smtps, host, m_server->smtpsPort(), user, password, false);
        if (instance == QLatin1String("login"))
            return SmtpClientConfig(host, m_server->loginPort(), user, password);
        if (instance == QLatin1String("plain"))
            return SmtpClientConfig(SmtpClientConfig::Smtp, host, m_server->plainPort(), user, password, true);
        return SmtpClientConfig(host, m_server->starttlsPort(), user, password);
    }

    std::unique_ptr<SmtpTestServer> m_server;
    std::unique_ptr<DefaultTlsConfigurationGuard> m_tlsGuard;
    // Number of mails on the server when the current test began; receivedMails().mid(m_received)
    // gives the test's own.
    int m_received = 0;
};

TOLVAR_TEST_CLASS(SmtpAiosmtpdTest)
#include "tst_smtp_aiosmtpd.moc"
