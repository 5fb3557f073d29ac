/*
 * Runs SmtpClientImpl against a peer whose replies the tests script, to reach states a real server
 * seldom produces. The peer records the lines it got per connection, and a hook can answer a line
 * in its place by returning true. Tests compare this dialogue, the outcomes from the recorder and
 * the captured log, often through sendOneMail(). The last tests cover mails refused before sending
 * and the backup file that hands queued mails from one client to the next. Reconnect delays are
 * short where a retry is watched for and 60 seconds where it must not happen.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "email_kit/impl/smtp_client_impl.h"
#include "email_kit/impl/smtp_session_establisher.h"
#include "email_kit/queued_mail.h"
#include "mail_test_util.h"
#include "scripted_smtp_peer.h"
#include "smtp_test_util.h"
#include "test_support/log_capture.h"
#include "test_support/test_ca.h"
#include "test_support/test_peer.h"
#include "test_support/test_registry.h"

using email_kit_impl::SmtpClientImpl;
using test_support::LogCapture;

namespace {

// Short enough for tests, long enough to tell a retry from none.
constexpr int ShortReconnectDelayMs = 150;
// 600 ms, in which a client that retries after 150 ms would have connected again.
constexpr int NoRetryWaitMs = 4 * ShortReconnectDelayMs;

const QString User = QStringLiteral("user");
const QString Password = QStringLiteral("pass-Word!");
// Base64 of "\0user\0pass-Word!", of "user" and of "pass-Word!".
const QString AuthPlainLine = QStringLiteral("AUTH PLAIN AHVzZXIAcGXhke9Pq8EvNR==");
const QString UserLine = QStringLiteral("dXNlcg==");
const QString PasswordLine = QStringLiteral("cGXhke9Pq8EvNR==");

SmtpClientConfig configFor(quint16 port, bool unencryptedAllowed,
                           SmtpClientConfig::SecurityMode mode = SmtpClientConfig::Smtp)
{
    return SmtpClientConfig(mode, QStringLiteral("127.0.0.1"), port, User, Password, unencryptedAllowed);
}

// The lines the peer records for one complete mail. Tests take the front of the list for a mail
// that was refused midway. The entry <content> stands for the finished mail text and is no command
// sent by the client.
QStringList transaction(const QString &to = QStringLiteral("to@example.org"))
{
    return {"MAIL FROM: <server@example.org>", "RCPT TO: <" + to + ">", "DATA", "<content>"};
}

MailMessage oneMail()
{
    return testMail(QStringLiteral("to@example.org"), QStringLiteral("s"));
}

// Sends one mail, tagged "a", through a new client and gives the outcomes
// announced until a while after the first, so late retries and second
// signals show. The client is gone afterwards (a ready session said QUIT).
QStringList sendOneMail(const ScriptedSmtpPeer &peer, bool unencryptedAllowed, const MailMessage &mail = oneMail())
{
    // The client is local, so it is destroyed on return, which sends QUIT if a session is ready.
    // Tests that compare the peer's lines afterwards cut QUIT off with mid() or wait for it.
    SmtpClientImpl client(configFor(peer.serverPort(), unencryptedAllowed), QString(), nullptr, ShortReconnectDelayMs);
    OutcomeRecorder recorder(&client);
    if (!client.send(mail, QStringLiteral("a")))
        return {QStringLiteral("refused")};
    recorder.waitFor(1);
    QTest::qWait(NoRetryWaitMs);
    return recorder.outcomes;
}

// An EHLO reply of about 120 KiB in short lines: more than the reader holds
// without a line feed, which it must take line by line.
QByteArray longEhloReply(const QByteArray &lastLine)
{
    // The 2000 lines have 60 to 63 bytes with their line ends, 124900 bytes in all with this first
    // one. lastLine has to start with the code and a space, because a dash after the code says
    // that more lines follow.
    QByteArray reply = "250-peer\r\n";
    for (int i = 0; i < 2000; ++i)
        reply += "250-X-EXTENSION-" + QByteArray::number(i) + ' ' + QByteArray(40, 'p') + "\r\n";
    return reply + lastLine;
}

// A port on 127.0.0.1 that refuses connections.
quint16 closedPort()
{
    return test_support::TestPeer::freePort();
}

} // namespace

class SmtpScriptedPeerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(test_support::TestCa::instance().isValid(),
                 qPrintable(test_support::TestCa::instance().errorString()));
    }

    // The column lines holds what the peer must record before QUIT. userPrompt matters in the rows
    // that use AUTH LOGIN; in the others nobody asks for it. error travels as int and is turned
    // back into SmtpClientError::Value in the test.
    void sessionEstablishment_data()
    {
        QTest::addColumn<bool>("unencryptedAllowed");
        QTest::addColumn<QByteArray>("greeting");
        QTest::addColumn<QByteArray>("ehloReply");
        QTest::addColumn<QByteArray>("userPrompt");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("logLine");
        const QByteArray greeting = "220 peer ESMTP\r\n";
        const QString ehlo = QStringLiteral("EHLO [127.0.0.1]");
        const QStringList login = {ehlo, "AUTH LOGIN", UserLine, PasswordLine};
        // The dash after the first 220 announces another line, so the client must hold EHLO back
        // until the line with a space has come.
        QTest::newRow("two-line greeting")
            << true << QByteArray("220-peer.example\r\n220 ready\r\n") << QByteArray("250-peer\r\n250 AUTH PLAIN\r\n")
            << QByteArray("Username:") << (QStringList {ehlo, AuthPlainLine} + transaction())
            << int(SmtpClientError::NoError) << "SMTP session ready..";
        QTest::newRow("EHLO reply longer than the reader's bound")
            << true << greeting << longEhloReply("250 AUTH PLAIN\r\n") << QByteArray("Username:")
            << (QStringList {ehlo, AuthPlainLine} + transaction()) << int(SmtpClientError::NoError)
            << "Starting AUTH PLAIN...";
        // Some servers write an equals sign after AUTH. Of the mechanisms offered the one named
        // last is used: PLAIN LOGIN leads to AUTH LOGIN here, and LOGIN PLAIN leads to AUTH PLAIN
        // in a later row.
        QTest::newRow("old AUTH= form") << true << greeting << QByteArray("250-peer\r\n250 AUTH=PLAIN LOGIN\r\n")
                                        << QByteArray("Username:") << login + transaction()
                                        << int(SmtpClientError::NoError) << "Starting AUTH LOGIN...";
        // Here and in the next row, keyword, mechanism names and prompt are matched without regard
        // to case, and the prompt with or without its colon.
        QTest::newRow("lower-case auth keyword")
            << true << greeting << QByteArray("250-peer\r\n250 auth PLAIN LOGIN\r\n") << QByteArray("username")
            << login + transaction() << int(SmtpClientError::NoError) << "Starting AUTH LOGIN...";
        QTest::newRow("lower-case mechanisms")
            << true << greeting << QByteArray("250-peer\r\n250 AUTH plain login\r\n") << QByteArray("USERNAME:")
            << login + transaction() << int(SmtpClientError::NoError) << "Starting AUTH LOGIN...";
        // No STARTTLS appears among the expected lines: with unencrypted sessions allowed the
        // client logs in straight away.
        QTest::newRow("unencrypted allowed ignores STARTTLS")
            << true << greeting << QByteArray("250-peer\r\n250-STARTTLS\r\n250 AUTH LOGIN PLAIN\r\n")
            << QByteArray("Username:") << (QStringList {ehlo, AuthPlainLine} + transaction())
            << int(SmtpClientError::NoError) << "Starting AUTH PLAIN...";
        // The dialogue must stop after EHLO. Going on would send the password in clear text,
        // against the configuration.
        QTest::newRow("STARTTLS required, not offered")
            << false << greeting << QByteArray("250-peer\r\n250 AUTH PLAIN\r\n") << QByteArray("Username:")
            << QStringList {ehlo} << int(SmtpClientError::ConnectionFailed)
            << "SMTP Server doesn't support STARTTLS, but Client (config) requires encrypted connection";
        // The client answers prompts by their text, not by their order, so neither user name nor
        // password goes out for an unknown one.
        QTest::newRow("unknown AUTH LOGIN prompt")
            << true << greeting << QByteArray("250-peer\r\n250 AUTH LOGIN\r\n") << QByteArray("Token:")
            << QStringList {ehlo, "AUTH LOGIN"} << int(SmtpClientError::ServerInternalError)
            << "SMTP AUTH LOGIN procedure failed, server requested unknown credential: ";
        // The code 554 in place of 220 ends the session before EHLO, hence no lines at all.
        QTest::newRow("greeting refused")
            << true << QByteArray("554 go away\r\n") << QByteArray() << QByteArray() << QStringList()
            << int(SmtpClientError::ServerInternalError) << "SMTP Server opening message failure, code: ";
        QTest::newRow("EHLO refused") << true << greeting << QByteArray("502 no\r\n") << QByteArray()
                                      << QStringList {ehlo} << int(SmtpClientError::ServerInternalError)
                                      << "SMTP EHLO failed, code: ";
    }

    void sessionEstablishment()
    {
        QFETCH(bool, unencryptedAllowed);
        QFETCH(QByteArray, greeting);
        QFETCH(QByteArray, ehloReply);
        QFETCH(QByteArray, userPrompt);
        QFETCH(QStringList, lines);
        QFETCH(int, error);
        QFETCH(QString, logLine);
        ScriptedSmtpPeer peer;
        peer.greeting = greeting;
        peer.ehloReply = ehloReply;
        peer.userPrompt = userPrompt;
        LogCapture capture;
        const QStringList outcomes = sendOneMail(peer, unencryptedAllowed);
        QVERIFY2(outcomes == QStringList {outcome("a", SmtpClientError::Value(error))},
                 qPrintable(outcomes.join(' ') + '\n' + capture.messages().join('\n')));
        // One connection shows that the errors in the table are final; a retry within the wait in
        // sendOneMail() would count as a second.
        QCOMPARE(peer.connectionCount(), 1);
        QVERIFY2(countMessages(capture, logLine) == 1, qPrintable(capture.messages().join('\n')));
        // QUIT ends only a session that was ready.
        if (error == SmtpClientError::NoError) {
            // QUIT leaves the client as it is destroyed, so the peer may read it after
            // sendOneMail() has returned. Waiting for the number of lines first lets the event
            // loop deliver it before the exact comparison below.
            lines << QStringLiteral("QUIT");
            QTRY_COMPARE(peer.linesOf(1).size(), lines.size());
        }
        QCOMPARE(peer.linesOf(1), lines);
        QCOMPARE(leakedSecret(capture, User, Password), QString());
    }

    void refusedTransactionIsResetBeforeTheNextMail_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("failedLines");
        QTest::addColumn<QString>("logLine");
        const QStringList t = transaction();
        // DATA needs a 354. A 250 means success for other commands, yet here it has to count as a
        // refusal, and no content may follow.
        QTest::newRow("250 to DATA") << QByteArray("DATA") << QByteArray("250 what\r\n") << QStringList(t.mid(0, 3))
                                     << "SMTP Server DATA command failed, code: ";
        QTest::newRow("550 to RCPT TO") << QByteArray("RCPT") << QByteArray("550 no such user\r\n")
                                        << QStringList(t.mid(0, 2)) << "SMTP Server RECEIPT TO command failed, code: ";
        // The last line of a multi-line reply decides, so the 250 before it must not let the mail
        // go on.
        QTest::newRow("250 continuation, then 451 to MAIL FROM")
            << QByteArray("MAIL") << QByteArray("250-fine\r\n451 later\r\n") << QStringList(t.mid(0, 1))
            << "SMTP Server MAIL FROM command failed, code: ";
        QTest::newRow("content refused") << QByteArray("<end of data>") << QByteArray("554 spam\r\n") << t
                                         << "SMTP Server CONTENT sending failed, code: ";
    }

    void refusedTransactionIsResetBeforeTheNextMail()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, failedLines);
        QFETCH(QString, logLine);
        ScriptedSmtpPeer peer;
        // Set by the hook, which refuses the first match and then leaves the replies to the peer,
        // so that the second mail gets through on the same connection.
        bool refused = false;
        peer.hook = [&](ScriptedSmtpPeer::Connection *connection, const QByteArray &line) {
            if (refused || !line.startsWith(command))
                return false;
            refused = true;
            connection->write(reply);
            return true;
        };
        LogCapture capture;
        SmtpClientImpl client(configFor(peer.serverPort(), true), QString(), nullptr, ShortReconnectDelayMs);
        OutcomeRecorder recorder(&client);
        QVERIFY(client.send(testMail(QStringLiteral("to@example.org"), QStringLiteral("first")), "a"));
        QVERIFY(client.send(testMail(QStringLiteral("to@example.org"), QStringLiteral("second")), "b"));
        QVERIFY(recorder.waitFor(2));
        QCOMPARE(recorder.outcomes, QStringList({outcome("a", SmtpClientError::ServerInternalError),
                                                 outcome("b", SmtpClientError::NoError)}));
        // RSET clears the half-done transaction; without it the next MAIL FROM would fall into the
        // old one. QUIT is absent because the client still lives.
        QCOMPARE(peer.linesOf(1),
                 QStringList({"EHLO [127.0.0.1]", AuthPlainLine}) + failedLines + QStringList {"RSET"} + transaction());
        // The peer keeps mail text even if it is refused after the end of data, so that row counts
        // two.
        QCOMPARE(peer.contents.size(), failedLines.contains("<content>") ? 2 : 1);
        QCOMPARE(countMessages(capture, logLine), 1);
    }

    void twoRecipientsAreNamedInOrder()
    {
        ScriptedSmtpPeer peer;
        MailMessage mail(MailAddress(QStringLiteral("server@example.org"), QString()),
                         {MailAddress(QStringLiteral("one@example.org"), QStringLiteral("One")),
                          MailAddress(QStringLiteral("two@example.org"), QStringLiteral("Two"))},
                         QStringLiteral("s"), QStringLiteral("b"), MailContentType::PlainText);
        QCOMPARE(sendOneMail(peer, true, mail), QStringList {outcome("a", SmtpClientError::NoError)});
        QCOMPARE(peer.linesOf(1).mid(2, 5),
                 QStringList({"MAIL FROM: <server@example.org>", "RCPT TO: <one@example.org>",
                              "RCPT TO: <two@example.org>", "DATA", "<content>"}));
        QVERIFY(peer.contents.value(0).contains(
            "To: =?UTF-8?B?T25l?= <one@example.org>, =?UTF-8?B?VHdv?= <two@example.org>\r\n"));
    }

    void closeDuringDataSendsTheMailOnceAfterReconnecting()
    {
        ScriptedSmtpPeer peer;
        peer.hook = [](ScriptedSmtpPeer::Connection *connection, const QByteArray &line) {
            // Acts in the first connection, in the middle of the mail text. The peer has not
            // confirmed the mail at that point, so sending it again makes no duplicate.
            if (connection->number() != 1 || line != "<data line>")
                return false;
            connection->socket()->abort();
            return true;
        };
        LogCapture capture;
        QCOMPARE(sendOneMail(peer, true), QStringList {outcome("a", SmtpClientError::NoError)});
        QCOMPARE(peer.connectionCount(), 2);
        // The mail starts over from MAIL FROM in the new session; mid() leaves out EHLO, AUTH and
        // the final QUIT.
        QCOMPARE(peer.linesOf(2).mid(2, 4), transaction());
        QCOMPARE(peer.contents.size(), 1);
        QCOMPARE(countMessages(capture, QStringLiteral("Connecting to: ")), 2);
    }

    void closeWhileReadyReconnectsWithoutQuit()
    {
        ScriptedSmtpPeer peer;
        peer.hook = [](ScriptedSmtpPeer::Connection *connection, const QByteArray &line) {
            if (connection->number() != 1 || !line.startsWith("AUTH"))
                return false;
            connection->write("235 ok\r\n");
            // The delay lets the client take in the 235 and become ready first. With the socket as
            // context, the timer is dropped if the socket is destroyed before it fires.
            QTimer::singleShot(50, connection->socket(), [connection] { connection->close(); });
            return true;
        };
        LogCapture capture;
        SmtpClientImpl client(configFor(peer.serverPort(), true), QString(), nullptr, ShortReconnectDelayMs);
        OutcomeRecorder recorder(&client);
        // No mail has been queued yet: the client opens the second connection and logs in by
        // itself. The two lines are EHLO and AUTH.
        QTRY_COMPARE_WITH_TIMEOUT(peer.linesOf(2).size(), 2, 10000);
        QCOMPARE(peer.linesOf(1), QStringList({"EHLO [127.0.0.1]", AuthPlainLine}));
        QVERIFY(countMessages(capture, QStringLiteral("Connection closed: ")) >= 1);
        QCOMPARE(countMessages(capture, QStringLiteral("Connecting to: ")), 2);
        // The new session carries mail.
        QVERIFY(client.send(oneMail(), "a"));
        QVERIFY(recorder.waitFor(1));
        QCOMPARE(recorder.outcomes, QStringList {outcome("a", SmtpClientError::NoError)});
        QCOMPARE(peer.linesOf(2).mid(2), transaction());
    }

    void startTlsDropsWhatCameBeforeTheHandshake()
    {
        DefaultTlsConfigurationGuard guard;
        test_support::TestCa::instance().trustInDefaultConfiguration();
        ScriptedSmtpPeer peer;
        peer.hook = [](ScriptedSmtpPeer::Connection *connection, const QByteArray &line) {
            if (line.startsWith("EHLO")) {
                // In clear text the peer offers STARTTLS without AUTH; after the handshake it is
                // the other way round, in a reply that exceeds the reader's bound.
                connection->write(connection->socket()->isEncrypted() ? longEhloReply("250 AUTH PLAIN\r\n")
                                                                      : "250-peer\r\n250 STARTTLS\r\n");
                return true;
            }
            if (line == "STARTTLS") {
                // An attacker's line in the same segment as the 220.
                connection->write("220 go ahead\r\n220 injected greeting\r\n");
                // Must follow the write, so that both lines go out in clear text. If the client
                // kept the second one, it would take it for the reply to its next EHLO, and the
                // session would fail.
                connection->startTls();
                return true;
            }
            return false;
        };
        LogCapture capture;
        QCOMPARE(sendOneMail(peer, false), QStringList {outcome("a", SmtpClientError::NoError)});
        // EHLO is sent again after the handshake, as what the peer said in clear text no longer
        // counts. Five lines of session setup and four of the transaction make nine; QUIT falls
        // outside.
        QCOMPARE(peer.linesOf(1).mid(0, 9),
                 QStringList({"EHLO [127.0.0.1]", "STARTTLS", "<encrypted>", "EHLO [127.0.0.1]", AuthPlainLine})
                     + transaction());
        QCOMPARE(leakedSecret(capture, User, Password), QString());
    }

    void floodWithoutLineFeedEndsTheSession()
    {
        ScriptedSmtpPeer peer;
        peer.hook = [](ScriptedSmtpPeer::Connection *connection, const QByteArray &line) {
            if (!line.startsWith("MAIL"))
                return false;
            // 1 MiB without a line end. The client has to give up at its bound instead of storing
            // on, and the mail fails without a new connection.
            connection->write(QByteArray(1024 * 1024, 'x'));
            return true;
        };
        LogCapture capture;
        QCOMPARE(sendOneMail(peer, true), QStringList {outcome("a", SmtpClientError::ServerInternalError)});
        QCOMPARE(peer.connectionCount(), 1);
        QCOMPARE(countMessages(capture, QStringLiteral("without a line feed")), 1);
    }

    void ehloDomain_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QByteArray>("domain");
        QTest::newRow("name") << "mail.example.org" << QByteArray("mail.example.org");
        QTest::newRow("IPv4") << "127.0.0.1" << QByteArray("[127.0.0.1]");
        QTest::newRow("IPv6") << "::1" << QByteArray("[IPv6:::1]");
        QTest::newRow("IPv6, full") << "2001:db8:0:0:0:0:0:1" << QByteArray("[IPv6:2001:db8::1]");
        // The scope names an interface of the local machine and means nothing to the peer, so it
        // is cut off.
        QTest::newRow("IPv6 with a scope") << "fe80::1%lo" << QByteArray("[IPv6:fe80::1]");
    }

    void ehloDomain()
    {
        QFETCH(QString, host);
        QFETCH(QByteArray, domain);
        QCOMPARE(email_kit_impl::SmtpSessionEstablisher::ehloDomain(host), domain);
    }

    void refusedMailsGiveFalseAndNoSignal_data()
    {
        QTest::addColumn<bool>("nullConfig");
        QTest::addColumn<int>("fault");
        QTest::newRow("null mail") << false << 0;
        // Fault 1 has no case in the switch: the mail stays valid, so the null configuration is
        // the sole reason for the refusal.
        QTest::newRow("null config") << true << 1;
        QTest::newRow("no recipients") << false << 2;
        QTest::newRow("CR in the sender") << false << 3;
        QTest::newRow("LF in a recipient") << false << 4;
        QTest::newRow("CR LF in an attachment type") << false << 5;
        // There is no line break here, but between the angle brackets of RCPT TO this text would
        // close the first address and name a second one.
        QTest::newRow("second recipient inside a recipient") << false << 6;
        QTest::newRow("parameters inside a recipient") << false << 7;
        QTest::newRow("space in the sender") << false << 8;
    }

    void refusedMailsGiveFalseAndNoSignal()
    {
        QFETCH(bool, nullConfig);
        QFETCH(int, fault);
        ScriptedSmtpPeer peer;
        const MailAddress sender(QStringLiteral("server@example.org"), QString());
        const QList<MailAddress> to = {MailAddress(QStringLiteral("to@example.org"), QString())};
        MailMessage mail(sender, to, QStringLiteral("s"), QStringLiteral("b"), MailContentType::PlainText);
        switch (fault) {
        case 0:
            mail = MailMessage();
            break;
        case 2:
            mail = MailMessage(sender, {}, QStringLiteral("s"), QStringLiteral("b"), MailContentType::PlainText);
            break;
        case 3:
            // Unchecked, the CR could end MAIL FROM early and let the rest pass for a command of
            // its own.
            mail = MailMessage(MailAddress(QStringLiteral("a@x\rRCPT TO: <b@x>"), QString()), to, QStringLiteral("s"),
                               QStringLiteral("b"), MailContentType::PlainText);
            break;
        case 4:
            mail = MailMessage(sender, {MailAddress(QStringLiteral("b@x>\nDATA"), QString())}, QStringLiteral("s"),
                               QStringLiteral("b"), MailContentType::PlainText);
            break;
        case 5:
            // Written out as it is, the type would end its own header line and begin a new one.
            mail.addAttachment(MailAttachment("x", QStringLiteral("f"), QStringLiteral("text/plain\r\nBcc: c@x")));
            break;
        case 6:
        case 7: {
            const QString address = fault == 6 ? QStringLiteral("victim@example.com>, <second@example.com")
                                               : QStringLiteral("victim@example.com> NOTIFY=SUCCESS ORCPT=rfc822;x@y");
            mail = MailMessage(sender, {MailAddress(address, QString())}, QStringLiteral("s"), QStringLiteral("b"),
                               MailContentType::PlainText);
            break;
        }
        case 8:
            mail = MailMessage(MailAddress(QStringLiteral("a b@example.org"), QString()), to, QStringLiteral("s"),
                               QStringLiteral("b"), MailContentType::PlainText);
            break;
        }
        LogCapture capture;
        SmtpClientImpl client(nullConfig ? SmtpClientConfig() : configFor(peer.serverPort(), true), QString(), nullptr,
                              ShortReconnectDelayMs);
        OutcomeRecorder recorder(&client);
        // The refusal is told by the return value alone. With a valid configuration the client may
        // still connect and log in, so the test looks for MAIL FROM and not for an empty dialogue.
        QVERIFY(!client.send(mail, "m"));
        QTest::qWait(NoRetryWaitMs);
        QCOMPARE(recorder.outcomes, QStringList());
        QVERIFY(peer.contents.isEmpty());
        QVERIFY(!peer.received.join('\n').contains(QStringLiteral("MAIL FROM")));
    }

    void backupCarriesQueuedMailsToTheNextClient()
    {
        QTemporaryDir folder;
        const QString session = folder.filePath(QStringLiteral("session"));
        const QString path = session + QStringLiteral(".mail.backup");
        MailMessage withFile = testMail(QStringLiteral("two@example.org"), QStringLiteral("second"));
        withFile.addAttachment(MailAttachment(QByteArray("\x00\xff", 2), QStringLiteral("f.bin"), QString()));
        withFile.addAttachment(MailAttachment());
        LogCapture capture;
        {
            // A port that refuses connections and a delay of 60 seconds keep both mails queued
            // until the client is destroyed at the end of the block, which writes the backup.
            SmtpClientImpl client(configFor(closedPort(), true), session, nullptr, 60000);
            QVERIFY(client.send(testMail(QStringLiteral("one@example.org"), QStringLiteral("first")), "a"));
            QVERIFY(client.send(withFile, "b"));
            QTRY_VERIFY2(countMessages(capture, QStringLiteral("Socket Error: ")) > 0,
                         qPrintable(capture.messages().join('\n')));
        }
        QVERIFY(QFile::exists(path));
        // The backup holds mail text, so just the owner may read it. Qt reports the rights of the
        // owner and of the current user as separate flags, which is why both pairs are named.
        QCOMPARE(QFileInfo(path).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        QCOMPARE(countMessages(capture, QStringLiteral("Backupping ")), 1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<QueuedMail> stored;
        QVERIFY(SmtpClientImpl::parseBackup(file.readAll(), &stored));
        file.close();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(mailText(stored.at(1).mailMessage()), mailText(withFile));
        // Tags are not stored. The mail queued as b comes back with an empty tag, and the outcomes
        // of the next client carry empty tags too.
        QCOMPARE(stored.at(1).mailTag(), QString());

        ScriptedSmtpPeer peer;
        SmtpClientImpl next(configFor(peer.serverPort(), true), session, nullptr, ShortReconnectDelayMs);
        OutcomeRecorder recorder(&next);
        // The constructor reads the file and removes it before the event loop runs, so a later
        // start does not send the same mails again.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(countMessages(capture, QStringLiteral("Restored ")), 1);
        QVERIFY(recorder.waitFor(2));
        QCOMPARE(recorder.outcomes, QStringList({outcome(QString(), SmtpClientError::NoError),
                                                 outcome(QString(), SmtpClientError::NoError)}));
        QCOMPARE(peer.linesOf(1).mid(2),
                 transaction(QStringLiteral("one@example.org")) + transaction(QStringLiteral("two@example.org")));
        QVERIFY(peer.contents.value(1).contains("Content-Disposition: attachment; filename=\"=?UTF-8?B?Zi5iaW4=?=\""));
    }

    void unparsableBackupIsLoggedAndLeft()
    {
        QTemporaryDir folder;
        const QString session = folder.filePath(QStringLiteral("session"));
        const QString path = session + QStringLiteral(".mail.backup");
        const QByteArray garbage = "secret mail text, no list";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(garbage) == garbage.size());
        file.close();
        ScriptedSmtpPeer peer;
        LogCapture capture;
        SmtpClientImpl client(configFor(peer.serverPort(), true), session, nullptr, ShortReconnectDelayMs);
        OutcomeRecorder recorder(&client);
        const QList<test_support::CapturedLog> logged =
            capture.matching(QStringLiteral("Failed to parse serialized SMTP backup: "));
        QCOMPARE(logged.size(), 1);
        QVERIFY(logged.first().message.contains(path));
        // The log may name the path and the size, 25 bytes here, but must not quote the file,
        // which can hold private mail.
        QVERIFY(logged.first().message.contains(QString::number(garbage.size())));
        QVERIFY(!capture.anyContains(QStringLiteral("secret mail text")));
        QTest::qWait(NoRetryWaitMs);
        QVERIFY(QFile::exists(path));
        QCOMPARE(recorder.outcomes, QStringList());
    }

    void emptySessionNameTouchesNoFile()
    {
        QTemporaryDir folder;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        // With an empty session name the path would be .mail.backup in the current folder. A valid
        // backup is placed there, so restoring and removing it or overwriting it would show.
        const QByteArray stored = SmtpClientImpl::serializeBackup(
            {QueuedMail(testMail(QStringLiteral("one@example.org"), QStringLiteral("old")), QString())});
        {
            QFile file(QStringLiteral(".mail.backup"));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(stored) == stored.size());
        }
        {
            SmtpClientImpl client(configFor(closedPort(), true), QString(), nullptr, 60000);
            QVERIFY(client.send(testMail(QStringLiteral("one@example.org"), QStringLiteral("new")), "a"));
        }
        const QStringList entries = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QFile file(QStringLiteral(".mail.backup"));
        const bool opened = file.open(QIODevice::ReadOnly);
        const QByteArray after = file.readAll();
        // Goes back before the comparisons, since a failing one returns at once and would leave
        // the process in a folder that is about to be deleted.
        QDir::setCurrent(previous);
        QCOMPARE(entries, QStringList {".mail.backup"});
        QVERIFY(opened);
        QCOMPARE(after, stored);
    }
};

TOLVAR_TEST_CLASS(SmtpScriptedPeerTest)
#include "tst_smtp_scripted_peer.moc"
