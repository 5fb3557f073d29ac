/*
 * Exercises the way a stranger gets an account: asking what registration requires, having a code
 * mailed, checking that code and registering. A typical test opens its own server with the
 * switches it needs, sends a request over a loopback connection without a login, compares the
 * answer as text and then looks at the code pool, the users or the received mails. The mail server
 * is shared by the whole run, so tests compare mail counts with a count taken beforehand. The
 * trusted certificates are process-wide and are set before and restored after each test. Where a
 * short time-out or a settable clock is needed, a test works on the routine or the pool directly.
 */
#include "client_server_protocol/check_email_address_verification_code_request.h"
#include "client_server_protocol/check_email_address_verification_code_response.h"
#include "client_server_protocol/login_response.h"
#include "client_server_protocol/send_email_address_verification_code_request.h"
#include "client_server_protocol/send_email_address_verification_code_response.h"
#include "client_server_protocol/user_self_registration_request.h"
#include "client_server_protocol/user_self_registration_requirements_request.h"
#include "client_server_protocol/user_self_registration_requirements_response.h"
#include "client_server_protocol/user_self_registration_response.h"
#include "engine/server_property_engine.h"
#include "engine/user_engine.h"
#include "handler_test_util.h"
#include "login_test_util.h"
#include "network_message_processor/impl/email_address_verification_data_pool.h"
#include "network_message_processor/impl/self_registration_handlers.h"
#include "persistent_data_entities/password_hash.h"
#include "persistent_data_entities/smtp_server_options.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_self_registration_options.h"
#include "processor_fixture.h"
#include "relay_test_util.h"
#include "storage_testing/storage_test_util.h"
#include "test_support/smtp_test_server.h"
#include "test_support/test_ca.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/tolvar_server_settings.h"
#include "vudov_network/peer_address_group.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTest>

#include <memory>

using namespace client_server_protocol;
using namespace relay_test;
using network_message_processor_impl::EmailAddressVerificationData;
using network_message_processor_impl::EmailAddressVerificationDataPool;
using network_message_processor_impl::SendEmailAddressVerificationCodeRoutine;
using network_message_processor_impl::UserSelfRegistrationRoutine;
using test_support::SmtpTestServer;

namespace {

// Long enough for a loopback mail under a sanitizer; the time-out rows take
// a short one.
constexpr int MailTimeoutMs = 30000;
// Serves twice: as the routine's own time-out in the rows that expect one, and as the extra wait
// afterwards that gives a second, unwanted answer the chance to show up.
constexpr int ShortTimeoutMs = 600;

// User 2 holds this first e-mail address.
const QString TakenAddress = QStringLiteral("Taken@Example.org");

// The mail peer a row of codeRequest() meets. Silent is a port that takes the connection but never
// sends a greeting, ClosedPort one where nobody listens any more. The rows carry the value as an
// int, so the enum needs no meta-type declaration.
enum class Smtp { Good, WrongPassword, Untrusted, Silent, ClosedPort };

// A server whose self-registration switches are set, a client without
// login, and (for code mails) the SMTP options of one peer.
class RegistrationFixture : public ProcessorFixture {
public:
    // Gives false as soon as the server does not open or the client does not connect, so callers
    // wrap it in QVERIFY. The id loop further down draws and drops ids until one above 3 comes
    // out; a registered user then can't collide with the user 3 that some tests insert by hand.
    bool open(bool isEnabled, bool isVerificationRequired)
    {
        if (!ProcessorFixture::open(2))
            return false;
        UserEngine *users = engine()->userEngine();
        // The user is read and built anew with every other field carried over, because only the
        // e-mail address is to change. The modification time goes up by one, so the new state is
        // later than the stored one.
        User taken = users->findUserByUserId(2);
        UserProperties properties = taken.properties();
        properties.setEmailAddress(TakenAddress);
        users->updateUser(User(taken.userId(), taken.userName(), taken.passwordHash(), taken.status(), taken.isAdmin(),
                               properties, taken.createdUtcMillis(), taken.lastModifiedUtcMillis() + 1));
        // The maker's users bypass the id counter; the tests add user 3.
        while (users->nextUserId() <= 3) {}
        engine()->serverPropertyEngine()->setUserSelfRegistrationOptions(
            UserSelfRegistrationOptions(isEnabled, isVerificationRequired));
        // The call also hands out the server's end of the same connection. Tests need it to build
        // a routine on that connection or to look for a routine among its children.
        m_client = connectClient(&m_connection);
        return m_client != nullptr;
    }
    // Sends the server's mails to a port on 127.0.0.1. Port and flag have to fit together: the
    // STARTTLS port goes with the default false, the SMTPS port with true. A different password
    // makes the login at the mail server fail.
    void useSmtp(quint16 port, const QString &password = SmtpTestServer::password(), bool useSmtps = false)
    {
        engine()->serverPropertyEngine()->setSmtpServerOptions(
            SmtpServerOptions(QStringLiteral("127.0.0.1"), port, SmtpTestServer::userName(), password,
                              QStringLiteral("server@example.org"), QString(), useSmtps, false));
    }
    // This is the pool the request handlers use for this server. A code added here is therefore
    // known to a later request, which lets tests skip the mail.
    EmailAddressVerificationDataPool *pool() const { return EmailAddressVerificationDataPool::instance(server()); }
    LoopbackProtocolClient *client() const { return m_client; }
    Connection *connection() const { return m_connection; }

private:
    // Both pointers are borrowed and nothing in this class deletes them. They are null until
    // open() reaches its last step.
    LoopbackProtocolClient *m_client = nullptr;
    Connection *m_connection = nullptr;
};

// Expected answers are built with the real response class and compared in text form, so no test
// has to take a reply apart.
QString codeAnswer(qint32 requestId, SendEmailAddressVerificationCodeError error, const QString &errorString = {})
{
    return SendEmailAddressVerificationCodeResponse(requestId, error, errorString).toString();
}

QString registrationAnswer(qint32 requestId, UserSelfRegistrationError error)
{
    return UserSelfRegistrationResponse(requestId, error).toString();
}

// The one message that arrives within the time, waited for.
QStringList firstArrival(LoopbackProtocolClient *client, int timeoutMs)
{
    // Running out of time gives an empty list, which then fails the caller's comparison. Taking
    // the messages also empties the client, so a later look for further messages starts from
    // nothing.
    if (!LoopbackProtocolClient::waitUntil([client] { return !client->messages().isEmpty(); }, timeoutMs))
        return {};
    return textsWithoutAnnouncements(client->takeMessages());
}

} // namespace

// Qt Test runs the private slots as tests and takes the rows from the slot with the same name plus
// "_data". init() and cleanup() run around every row, initTestCase() and cleanupTestCase() once
// around all of them. The mail server is what carries over from one row to the next.
class SelfRegistrationHandlersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A check that fails in this slot keeps Qt Test from running any test function, so the
        // tests below may take the certificates and the mail server for granted.
        const test_support::TestCa &ca = test_support::TestCa::instance();
        QVERIFY2(ca.isValid(), qPrintable(ca.errorString()));
        m_smtp = std::make_unique<SmtpTestServer>();
        QVERIFY2(m_smtp->start(), qPrintable(m_smtp->errorString()));
    }
    void init()
    {
        // The present configuration is saved before the test CA is added to the default one.
        // Without that CA the server's mail client would refuse the certificate of the mail
        // server, and the rows that expect a delivered mail would fail.
        m_savedTls = QSslConfiguration::defaultConfiguration();
        test_support::TestCa::instance().trustInDefaultConfiguration();
    }
    // Runs after a failed row too, since a failed check only returns from the test function. The
    // row that swaps the trusted CA relies on this to leave nothing behind for the next one.
    void cleanup() { QSslConfiguration::setDefaultConfiguration(m_savedTls); }
    void cleanupTestCase() { m_smtp.reset(); }

    void requirements_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("verification");
        // Verification is on while registration is off, and the expected answer repeats both
        // values. The reply thus reports the two switches as they are set, without folding one
        // into the other.
        QTest::newRow("off") << false << true;
        QTest::newRow("on, without verification") << true << false;
        QTest::newRow("on, with verification") << true << true;
    }
    void requirements()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, verification);
        RegistrationFixture fixture;
        QVERIFY(fixture.open(enabled, verification));
        QCOMPARE(answer(fixture.client(), UserSelfRegistrationRequirementsRequest(60)),
                 QStringList {UserSelfRegistrationRequirementsResponse(60, enabled, verification).toString()});
    }

    void pool()
    {
        RegistrationFixture fixture;
        QVERIFY(fixture.open(true, true));
        // The start value is arbitrary, as only the distance from it counts. The clock lambda
        // holds a reference to this variable, so adding to it moves the pool's time.
        qint64 now = 1000000;
        EmailAddressVerificationDataPool *pool = fixture.pool();
        // Asking again for the same server finds the same pool. With a new pool for each call, a
        // code stored by one request would be unknown to the next.
        QCOMPARE(EmailAddressVerificationDataPool::instance(fixture.server()), pool);
        QCOMPARE(pool->objectName(),
                 QStringLiteral("network_message_processor_impl::EmailAddressVerificationDataPool"));
        pool->setClock([&now] { return now; });

        const EmailAddressVerificationData first = pool->add(QStringLiteral("ann"), QStringLiteral("a@example.org"));
        // A code is sixteen upper-case hexadecimal digits, room for 64 bits. The checks in
        // checkCode() and the mail text in codeRequest() build on that form.
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{16}$")).match(first.m_verificationCode).hasMatch(),
                 qPrintable(first.m_verificationCode));
        QCOMPARE(first.m_createdUtcMillis, now);
        // The same name again: one entry, the new code.
        const EmailAddressVerificationData second = pool->add(QStringLiteral("ann"), QStringLiteral("b@example.org"));
        QVERIFY(second.m_verificationCode != first.m_verificationCode);
        QCOMPARE(pool->size(), 1);
        QCOMPARE(pool->findByUserName(QStringLiteral("ann")).m_verificationCode, second.m_verificationCode);
        // Names are looked up with their letter case: "Ann" does not find the entry of "ann".
        QVERIFY(pool->findByUserName(QStringLiteral("Ann")).isNull());
        // Another name with the same address replaces it too.
        const EmailAddressVerificationData third = pool->add(QStringLiteral("bob"), QStringLiteral("b@example.org"));
        QCOMPARE(pool->size(), 1);
        QVERIFY(pool->findByUserName(QStringLiteral("ann")).isNull());
        QCOMPARE(pool->findByUserName(QStringLiteral("bob")).m_emailAddress, QStringLiteral("b@example.org"));

        // Valid for the whole lifetime, gone after it, purged or not.
        now += EmailAddressVerificationDataPool::DefaultLifetimeMs;
        // The entry was made at 1000000. At 1000000 plus the lifetime its age equals the limit and
        // it still counts; the millisecond added next takes it over.
        QCOMPARE(pool->findByUserName(QStringLiteral("bob")).m_verificationCode, third.m_verificationCode);
        now += 1;
        QVERIFY(pool->findByUserName(QStringLiteral("bob")).isNull());
        // The lookup already hides the expired entry, but the entry is still held. Only the purge
        // takes it out, so size() and findByUserName() may disagree in between.
        QCOMPARE(pool->size(), 1);
        // The purge timer runs with an interval, not at every loop pass.
        QTest::qWait(EmailAddressVerificationDataPool::DefaultPurgeIntervalMs + 200);
        // Expiry follows the clock set above while the purge timer runs in real time, hence the
        // real wait. The 200 ms beyond one interval leave the timer room to fire.
        QCOMPARE(pool->size(), 0);
        QVERIFY(pool->findByUserName(QStringLiteral("bob")).isNull());
    }

    void checkCode_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("emailAddress");
        QTest::addColumn<bool>("lowerCase");
        QTest::addColumn<bool>("valid");
        QTest::newRow("right code") << "newbie"
                                    << "n@example.org" << false << true;
        QTest::newRow("code in lower case") << "newbie"
                                            << "n@example.org" << true << false;
        QTest::newRow("another address") << "newbie"
                                         << "other@example.org" << false << false;
        QTest::newRow("another name") << "newbie2"
                                      << "n@example.org" << false << false;
    }
    void checkCode()
    {
        QFETCH(QString, userName);
        QFETCH(QString, emailAddress);
        QFETCH(bool, lowerCase);
        QFETCH(bool, valid);
        RegistrationFixture fixture;
        QVERIFY(fixture.open(true, true));
        // Adding the entry directly yields the code without any mail, so this test needs no SMTP
        // options.
        const QString code =
            fixture.pool()->add(QStringLiteral("newbie"), QStringLiteral("n@example.org")).m_verificationCode;
        QCOMPARE(answer(fixture.client(), CheckEmailAddressVerificationCodeRequest(61, userName, emailAddress,
                                                                                   lowerCase ? code.toLower() : code)),
                 QStringList {CheckEmailAddressVerificationCodeResponse(61, valid).toString()});
        // A check does not use the code up, whether it was right or wrong. The client has to send
        // the same code once more with the registration itself.
        QCOMPARE(fixture.pool()->size(), 1);
    }

    void codeRequest_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("verification");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("emailAddress");
        QTest::addColumn<int>("smtp");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("errorString");
        using E = SendEmailAddressVerificationCodeError;
        const QString fresh = QStringLiteral("fresh@example.org");
        // The refusal rows name a working mail server, so their error can't come from a failed
        // mail. Each of the two switch rows turns off one switch and uses a free name and a free
        // address.
        QTest::newRow("registration off") << false << true << "newbie" << fresh << int(Smtp::Good)
                                          << int(E::UserSelfRegistrationDisabled) << QString();
        QTest::newRow("verification off") << true << false << "newbie" << fresh << int(Smtp::Good)
                                          << int(E::EmailAddressVerificationDisabled) << QString();
        QTest::newRow("name taken, before the taken address")
            << true << true << "u1" << TakenAddress << int(Smtp::Good) << int(E::UsernameIsAlreadyInUse) << QString();
        QTest::newRow("address taken, in other letter case")
            << true << true << "newbie"
            << "taken@EXAMPLE.ORG" << int(Smtp::Good) << int(E::EmailAddressIsAlreadyInUse) << QString();
        QTest::newRow("mailed") << true << true << "newbie" << fresh << int(Smtp::Good) << int(E::NoError) << QString();
        // The number in the text tells the two mail failures apart: 2 is what a refused password
        // gives, 1 what a refused certificate gives in the row after it.
        QTest::newRow("refused credentials") << true << true << "newbie" << fresh << int(Smtp::WrongPassword)
                                             << int(E::EmailSendingError) << "SmtpClient::ErrorCode: 2";
        QTest::newRow("untrusted certificate") << true << true << "newbie" << fresh << int(Smtp::Untrusted)
                                               << int(E::EmailSendingError) << "SmtpClient::ErrorCode: 1";
        QTest::newRow("silent peer") << true << true << "newbie" << fresh << int(Smtp::Silent) << int(E::TimedOut)
                                     << QString();
        // A port without a listener is not reported as a sending error. It ends in the time-out,
        // just like a peer that stays silent.
        QTest::newRow("closed port") << true << true << "newbie" << fresh << int(Smtp::ClosedPort) << int(E::TimedOut)
                                     << QString();
    }
    void codeRequest()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, verification);
        QFETCH(QString, userName);
        QFETCH(QString, emailAddress);
        QFETCH(int, smtp);
        QFETCH(int, error);
        QFETCH(QString, errorString);
        RegistrationFixture fixture;
        QVERIFY(fixture.open(enabled, verification));
        // Declared outside the switch because it has to go on listening while the routine runs.
        // Nobody takes its connections or writes to them, so the mail client waits for a greeting
        // in vain.
        QTcpServer silent;
        switch (Smtp(smtp)) {
        case Smtp::Good:
            fixture.useSmtp(m_smtp->starttlsPort());
            break;
        case Smtp::WrongPassword:
            fixture.useSmtp(m_smtp->starttlsPort(), QStringLiteral("Not-the-Pass-9"));
            break;
        case Smtp::Untrusted: {
            // The default configuration now trusts only a CA that did not sign the mail server's
            // certificate. With SMTPS the TLS handshake comes first, so the attempt ends before
            // any SMTP command.
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setCaCertificates({test_support::TestCa::instance().otherCaCertificate()});
            QSslConfiguration::setDefaultConfiguration(configuration);
            fixture.useSmtp(m_smtp->smtpsPort(), SmtpTestServer::password(), true);
            break;
        }
        case Smtp::Silent:
        case Smtp::ClosedPort:
            // Listening makes the system pick a free port. For the closed row the port is given up
            // again right away, which leaves a number where no one answers.
            QVERIFY(silent.listen(QHostAddress::LocalHost));
            fixture.useSmtp(silent.serverPort());
            if (Smtp(smtp) == Smtp::ClosedPort)
                silent.close();
            break;
        }
        const int mailsBefore = m_smtp->receivedMails().size();
        const bool timesOut = error == int(SendEmailAddressVerificationCodeError::TimedOut);
        const SendEmailAddressVerificationCodeRequest request(62, userName, emailAddress);
        // Built by hand instead of by the handler so that the time-out can be chosen. The routine
        // deletes itself when it is done; the QPointer turns null then, and the test must not
        // delete it.
        QPointer<SendEmailAddressVerificationCodeRoutine> routine = new SendEmailAddressVerificationCodeRoutine(
            request, fixture.server(), fixture.connection(), timesOut ? ShortTimeoutMs : MailTimeoutMs);
        routine->start();
        const QStringList expected {codeAnswer(62, SendEmailAddressVerificationCodeError::Value(error), errorString)};
        // The wait is five seconds longer than the longest time-out of the routine. A mail that
        // hangs thus shows up as a TimedOut answer and not merely as no answer.
        QCOMPARE(firstArrival(fixture.client(), MailTimeoutMs + 5000), expected);
        // Its answer ends it, and with it the time-out: nothing follows.
        QVERIFY(ProcessorFixture::waitUntilDeleted(routine));
        // A time-out timer still running, or a late result of the abandoned mail, would get time
        // to produce a second message here before the client is checked for further arrivals.
        if (timesOut)
            QTest::qWait(ShortTimeoutMs);
        QCOMPARE(arrived(fixture.client()), QStringList());

        // The entry is stored before the mail goes out. In these rows it therefore exists after a
        // failed or timed-out mail as well as after success, and is missing only where a switch,
        // the name or the address stopped the request. The comparison below expresses this through
        // the order of the error values.
        const EmailAddressVerificationData entry = fixture.pool()->findByUserName(userName);
        const bool mailed = error == int(SendEmailAddressVerificationCodeError::NoError);
        // Refused before the mail was made: no entry.
        QCOMPARE(entry.isNull(),
                 error > 0 && error < int(SendEmailAddressVerificationCodeError::InvalidSmtpServerOptions));
        // The count is taken without a wait. That works because NoError is answered only once the
        // mail server has the mail.
        QCOMPARE(m_smtp->receivedMails().size(), mailsBefore + (mailed ? 1 : 0));
        if (mailed) {
            const test_support::ReceivedMail mail = m_smtp->receivedMails().last();
            QCOMPARE(mail.recipients, QStringList {emailAddress});
            // Header texts travel as encoded words.
            const auto encoded = [](const char *text) { return "=?UTF-8?B?" + QByteArray(text).toBase64() + "?="; };
            QVERIFY(mail.content.contains("Subject: " + encoded("Email Address Verification Code")));
            // Only the display name is encoded; the address stays readable between its angle
            // brackets.
            QVERIFY(mail.content.contains("From: " + encoded("Tolvar Server") + " <server@example.org>"));
            QVERIFY(mail.content.contains("To: " + encoded("newbie") + " <fresh@example.org>"));
            // Ties the mail to the pool: the code in the text must be the one that a later check
            // is compared with. It consists of hexadecimal digits, so toLatin1() loses nothing.
            QVERIFY(mail.content.contains("Your verification code is: " + entry.m_verificationCode.toLatin1()));
        }
    }

    // Through the handler: refused with no entry and no connection to the
    // SMTP server.
    void badAddressesAreRefusedBeforeAnySmtpTraffic_data()
    {
        QTest::addColumn<QString>("emailAddress");
        // These texts would change the meaning of an SMTP command if copied into it. The line
        // break would end the command and begin another, and in the next two rows the ">" would
        // close the address early and let a second recipient or parameters follow.
        QTest::newRow("line break and a command") << "fresh@example.org\r\nRCPT TO:<x@example.org>";
        QTest::newRow("a second recipient") << "victim@example.com>, <second@example.com";
        QTest::newRow("SMTP parameters") << "victim@example.com> NOTIFY=SUCCESS ORCPT=rfc822;victim@example.com";
        QTest::newRow("comma list") << "victim@example.com,second@example.com";
        QTest::newRow("space") << "victim @example.com";
        QTest::newRow("control character") << "victim\x01@example.com";
        QTest::newRow("quoted local part") << "\"victim@example.com\"@example.com";
        QTest::newRow("no domain") << "victim";
        QTest::newRow("empty") << "";
        // 250 letters and the 5 characters of "@e.de" make 255, one more than the 254 that fit
        // into an SMTP path together with its angle brackets.
        QTest::newRow("255 octets") << QString(250, 'v') + "@e.de";
    }
    void badAddressesAreRefusedBeforeAnySmtpTraffic()
    {
        QFETCH(QString, emailAddress);
        RegistrationFixture fixture;
        QVERIFY(fixture.open(true, true));
        // A bare listener takes the place of the mail server. Any attempt to connect would stay
        // visible on it as a pending connection, even if not a single command followed.
        QTcpServer smtp;
        QVERIFY(smtp.listen(QHostAddress::LocalHost));
        fixture.useSmtp(smtp.serverPort());
        fixture.client()->send(SendEmailAddressVerificationCodeRequest(67, QStringLiteral("newbie"), emailAddress));
        QCOMPARE(firstArrival(fixture.client(), MailTimeoutMs),
                 QStringList {codeAnswer(67, SendEmailAddressVerificationCodeError::EmailSendingError,
                                         QStringLiteral("Invalid e-mail address"))});
        QVERIFY(fixture.pool()->findByUserName(QStringLiteral("newbie")).isNull());
        // QTcpServer learns of a new connection through the event loop. Without this pass the
        // check below could miss one that had already been started.
        QCoreApplication::processEvents();
        QVERIFY(!smtp.hasPendingConnections());
    }

    // The pool's limits, each within its window: per recipient (in any
    // letter case), per requesting address group, in all. A step asks for
    // "recipient peer" ('s' sent, 'l' limited), moves the clock on ("+ms"),
    // or repeats an ask ("N * ...", {} standing for 0 to N-1).
    void codeMailLimits_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("outcomes");
        const QString tenSent(10, QLatin1Char('s'));
        QTest::newRow("recipient: three in ten minutes, from any group")
            << QStringList {"a@x.org 192.0.2.1", "a@x.org 192.0.2.2", "a@x.org 192.0.2.3", "a@x.org 192.0.2.4",
                            "b@x.org 192.0.2.4"}
            << "sssls";
        QTest::newRow("recipient in any letter case")
            << QStringList {"a@x.org 192.0.2.1", "A@X.org 192.0.2.2", "a@X.ORG 192.0.2.3", "A@x.org 192.0.2.4"}
            << "sssl";
        // Three mails go out at the start. After 599999 ms they still count and the fourth is
        // limited; one millisecond later they are exactly ten minutes old and no longer count.
        QTest::newRow("recipient again ten minutes later")
            << QStringList {"3 * a@x.org 192.0.2.{}", "+599999", "a@x.org 192.0.2.9", "+1", "a@x.org 192.0.2.9"}
            << "sssls";
        QTest::newRow("address group: ten an hour")
            << QStringList {"10 * r{}@x.org 192.0.2.1", "r10@x.org 192.0.2.1", "r10@x.org 192.0.2.2"} << tenSent + "ls";
        // Works like the recipient's window: at 3599999 ms the ten mails still fill the group, at
        // 3600000 ms they have dropped out.
        QTest::newRow("address group again an hour later")
            << QStringList {"10 * r{}@x.org 192.0.2.1", "+3599999", "r10@x.org 192.0.2.1", "+1", "r10@x.org 192.0.2.1"}
            << tenSent + "ls";
        // The first ten peers differ only in the lower 64 bits and together use up the ten of
        // 2001:db8:1:2. So ::99 in that network is limited, while 2001:db8:1:3::1 lies in another
        // one and passes.
        QTest::newRow("an IPv6 /64 is one group")
            << QStringList {"5 * a{}@x.org 2001:db8:1:2::{}", "5 * b{}@x.org 2001:db8:1:2:ffff::{}",
                            "c@x.org 2001:db8:1:2::99", "c@x.org 2001:db8:1:3::1"}
            << tenSent + "ls";
        // Nine mails under the plain form and one under the mapped form add up to ten. The
        // eleventh ask is limited, which it would not be if the two forms were counted apart.
        QTest::newRow("a mapped IPv4 address counts as the IPv4 address")
            << QStringList {"9 * r{}@x.org 192.0.2.1", "s@x.org ::ffff:192.0.2.1", "t@x.org 192.0.2.1"}
            << tenSent + "l";
        // The hundred asks have different recipients and different IPv4 addresses, so neither of
        // the smaller limits is reached. Only the overall count can refuse "last", up to 3599999
        // ms after the hundred.
        QTest::newRow("in all: a hundred an hour")
            << QStringList {"100 * r{}@x.org 10.0.0.{}", "last@x.org 10.0.1.1", "+3599999", "last@x.org 10.0.1.1", "+1",
                            "last@x.org 10.0.1.1"}
            << QString(100, QLatin1Char('s')) + "lls";
        QTest::newRow("a refusal counts nothing")
            << QStringList {"10 * r{}@x.org 192.0.2.1", "a@x.org 192.0.2.1", "a@x.org 192.0.2.2", "a@x.org 192.0.2.3",
                            "a@x.org 192.0.2.4"}
            << tenSent + "lsss";
    }
    void codeMailLimits()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, outcomes);
        QObject parent;
        // The limits need neither a server nor a mail, so a bare pool will do. It is declared
        // after its parent and so is destroyed first; the other way round the parent would try to
        // delete an object on the stack.
        EmailAddressVerificationDataPool pool(&parent);
        qint64 now = 1000000;
        pool.setClock([&now] { return now; });
        QString taken;
        for (const QString &step : steps) {
            // A clock step asks for nothing, so it adds no letter to the outcome.
            if (step.startsWith(QLatin1Char('+'))) {
                now += step.mid(1).toLongLong();
                continue;
            }
            const int star = step.indexOf(QStringLiteral(" * "));
            const int count = star < 0 ? 1 : step.left(star).toInt();
            const QString ask = star < 0 ? step : step.mid(star + 3);
            for (int i = 0; i < count; ++i) {
                // The copy is needed because replace() changes the string it is called on, and the
                // pattern is used again for the next number. The number goes into the recipient
                // and the peer alike.
                const QStringList parts = QString(ask).replace(QStringLiteral("{}"), QString::number(i)).split(' ');
                const QHostAddress peer(parts.at(1));
                QVERIFY2(!peer.isNull(), qPrintable(parts.at(1)));
                // takeCodeMail() asks and counts in one call: a true answer has already used up
                // one mail of each limit.
                taken += pool.takeCodeMail(parts.at(0), PeerAddressGroup::keyOf(peer)) ? 's' : 'l';
            }
        }
        QCOMPARE(taken, outcomes);
    }

    // Through the handler, over real mails: the connections of one address
    // group share its limit, and the refusal is the sending error.
    void codeMailsAreLimitedThroughTheHandler()
    {
        RegistrationFixture fixture;
        QVERIFY(fixture.open(true, true));
        fixture.useSmtp(m_smtp->starttlsPort());
        // The pool's time stands still unless the test moves it, so the time the real mails take
        // has no influence on the windows.
        qint64 now = 1000000;
        fixture.pool()->setClock([&now] { return now; });
        LoopbackProtocolClient *other = fixture.connectClient();
        QVERIFY(other);
        const QString limited = QStringLiteral("Too many verification code mails");
        int requestId = 70;
        // Every ask gets its own request id and a user name made from it, newbie70, newbie71 and
        // so on, so no ask replaces the pool entry of an earlier name. An answer that is neither
        // of the two expected ones is returned as it is and then shows in the failed comparison.
        const auto ask = [&](LoopbackProtocolClient *client, const QString &address) {
            client->send(
                SendEmailAddressVerificationCodeRequest(requestId, QStringLiteral("newbie%1").arg(requestId), address));
            const QString answer = firstArrival(client, MailTimeoutMs).join(QLatin1Char('|'));
            const int id = requestId++;
            if (answer == codeAnswer(id, SendEmailAddressVerificationCodeError::NoError))
                return QStringLiteral("sent");
            if (answer == codeAnswer(id, SendEmailAddressVerificationCodeError::EmailSendingError, limited))
                return QStringLiteral("limited");
            return answer;
        };
        const int mailsBefore = m_smtp->receivedMails().size();
        const QString first = QStringLiteral("first@example.org");
        QStringList outcomes;
        for (int i = 0; i < TolvarServerSettings::CodeMailLimits::DefaultPerRecipient; ++i)
            outcomes << ask(fixture.client(), first);
        // Another connection and another letter case, yet the same recipient: the limit does not
        // belong to the connection that used it up.
        outcomes << ask(other, QStringLiteral("FIRST@example.ORG"));
        now += network_message_processor_impl::CodeMailWindows::DefaultRecipientMs;
        // The recipient's window has passed, the group's longer one has not. For the group the
        // first three mails still count, so this one is its fourth and the loop below brings it to
        // ten.
        outcomes << ask(other, first);
        // Both connections come from 127.0.0.1: six more fill the group's ten.
        for (int i = 0; i < 6; ++i)
            outcomes << ask(i % 2 == 0 ? fixture.client() : other, QStringLiteral("r%1@example.org").arg(i));
        outcomes << ask(other, QStringLiteral("last@example.org"));
        QCOMPARE(outcomes, QStringList({"sent", "sent", "sent", "limited", "sent", "sent", "sent", "sent", "sent",
                                        "sent", "sent", "limited"}));
        // Twelve asks, two of them limited, leave ten mails. The exact count afterwards shows that
        // a limited ask mailed nothing.
        QVERIFY(m_smtp->waitForMails(mailsBefore + 10, MailTimeoutMs));
        QCOMPARE(m_smtp->receivedMails().size(), mailsBefore + 10);
    }

    // The request as the client sends it, answered by the handler.
    void codeRequestThroughTheHandler()
    {
        RegistrationFixture fixture;
        QVERIFY(fixture.open(true, true));
        fixture.useSmtp(m_smtp->starttlsPort());
        const int mailsBefore = m_smtp->receivedMails().size();
        fixture.client()->send(
            SendEmailAddressVerificationCodeRequest(63, QStringLiteral("newbie"), QStringLiteral("n@example.org")));
        QCOMPARE(firstArrival(fixture.client(), MailTimeoutMs),
                 QStringList {codeAnswer(63, SendEmailAddressVerificationCodeError::NoError)});
        QCOMPARE(m_smtp->receivedMails().size(), mailsBefore + 1);
    }

    void mailGoesAfterTheConnectionClosed()
    {
        // The routine must not depend on the connection it was started for. The client leaves
        // before any answer, yet the mail goes out, the routine ends itself and the code stays in
        // the pool for a client that connects again.
        RegistrationFixture fixture;
        QVERIFY(fixture.open(true, true));
        fixture.useSmtp(m_smtp->starttlsPort());
        const int mailsBefore = m_smtp->receivedMails().size();
        QPointer<SendEmailAddressVerificationCodeRoutine> routine = new SendEmailAddressVerificationCodeRoutine(
            SendEmailAddressVerificationCodeRequest(64, QStringLiteral("newbie"), QStringLiteral("n@example.org")),
            fixture.server(), fixture.connection(), MailTimeoutMs);
        routine->start();
        QVERIFY(fixture.sessions().disconnect(fixture.client()));
        QVERIFY(m_smtp->waitForMails(mailsBefore + 1, MailTimeoutMs));
        QVERIFY(ProcessorFixture::waitUntilDeleted(routine));
        QVERIFY(!fixture.pool()->findByUserName(QStringLiteral("newbie")).isNull());
    }

    void registration_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("verification");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("password");
        // Selects how the test treats the code: 1 replaces it with a wrong one, 2 sends the right
        // one but adds a user with the same name first.
        QTest::addColumn<int>("codeKind"); // 0 right, 1 wrong, 2 for a name taken after it was sent
        QTest::addColumn<int>("error");
        using E = UserSelfRegistrationError;
        QTest::newRow("registration off") << false << false << "newbie"
                                          << "Pass-word1" << 0 << int(E::UserSelfRegistrationDisabled);
        QTest::newRow("name taken") << true << false << "u1"
                                    << "Pass-word1" << 0 << int(E::InvalidUserName);
        QTest::newRow("name with a space") << true << false << "new bie"
                                           << "Pass-word1" << 0 << int(E::InvalidUserName);
        QTest::newRow("password with a space") << true << false << "newbie"
                                               << "Pass word1" << 0 << int(E::InvalidPassword);
        // A wrong code is sent here and the registration still succeeds: with verification off the
        // code is not looked at.
        QTest::newRow("without verification") << true << false << "newbie"
                                              << "Pass-word1" << 1 << int(E::NoError);
        QTest::newRow("wrong code") << true << true << "newbie"
                                    << "Pass-word1" << 1 << int(E::EmailAddressVerificationFailed);
        QTest::newRow("name taken after the code was sent") << true << true << "newbie"
                                                            << "Pass-word1" << 2 << int(E::InvalidUserName);
        QTest::newRow("verified") << true << true << "newbie"
                                  << "Pass-word1" << 0 << int(E::NoError);
    }
    void registration()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, verification);
        QFETCH(QString, userName);
        QFETCH(QString, password);
        QFETCH(int, codeKind);
        QFETCH(int, error);
        RegistrationFixture fixture;
        QVERIFY(fixture.open(enabled, verification));
        const QString address = QStringLiteral("n@example.org");
        // An entry is made in every row, also where no verification is asked for. The "0000" sent
        // for the wrong code can't match by chance, since a real code has sixteen digits.
        const QString code = fixture.pool()->add(userName, address).m_verificationCode;
        UserEngine *users = fixture.engine()->userEngine();
        // Takes the name after the code was issued, so the code is still right and only the name
        // stands in the way. Id 3 is free because open() moved the id counter past it.
        if (codeKind == 2)
            users->createUser(storage_test::makeUser(3, userName));
        // Counted after the user above was added, so that only a registration can raise the
        // number.
        const int usersBefore = users->selectAllUsers().size();
        // Answered once the password is derived off the main thread.
        fixture.client()->send(UserSelfRegistrationRequest(65, userName, password, address,
                                                           codeKind == 1 ? QStringLiteral("0000") : code));
        QCOMPARE(firstArrival(fixture.client(), LoopbackProtocolClient::DefaultTimeoutMs),
                 QStringList {registrationAnswer(65, UserSelfRegistrationError::Value(error))});
        const bool registered = error == int(UserSelfRegistrationError::NoError);
        QCOMPARE(users->selectAllUsers().size(), usersBefore + (registered ? 1 : 0));
        if (!registered)
            return;
        const User created = users->findUserByUserName(userName);
        QCOMPARE(created.userName(), userName);
        QCOMPARE(created.status().name(), UserStatus(UserStatus::Active).name());
        QVERIFY(!created.isAdmin());
        // The request carries the address in every row, but it is stored only when it was
        // verified. With verification off the new user has no address.
        QCOMPARE(created.properties().emailAddresses(), verification ? QStringList {address} : QStringList());
        // The stored form is derived, not the bare normal form; the login
        // takes both the clear text and its SHA-1 hex.
        QVERIFY(!PasswordHash::needsUpgrade(created.passwordHash()));
        QVERIFY(PasswordHash::verify(password, created.passwordHash()));
        QVERIFY(PasswordHash::verify(User::passwordHashFromPassword(password), created.passwordHash()));
        QVERIFY(!PasswordHash::verify(QStringLiteral("Pass-word2"), created.passwordHash()));
        // And the login takes them, each on a connection of its own.
        for (const QString &candidate : {password, User::passwordHashFromPassword(password)}) {
            LoopbackProtocolClient *client = fixture.connectClient();
            QVERIFY(client);
            const auto response = processor_test::theReply<LoginResponse>(
                processor_test::logInWith(client, processor_test::loginRequest(66, userName, candidate)));
            QVERIFY(response);
            QCOMPARE(response->status(), LoginResponseStatus(LoginResponseStatus::Success));
            QCOMPARE(response->userId(), created.userId());
        }
        // The entry stays until it expires or is replaced.
        QCOMPARE(fixture.pool()->size(), 1);
    }

    // The name is checked again once the password is derived.
    void nameTakenDuringTheDerivation()
    {
        RegistrationFixture fixture;
        QVERIFY(fixture.open(true, false));
        UserEngine *users = fixture.engine()->userEngine();
        fixture.client()->send(UserSelfRegistrationRequest(66, QStringLiteral("newbie"), QStringLiteral("Pass-word1"),
                                                           QString(), QString()));
        Connection *connection = fixture.connection();
        // The routine hangs on the connection while the password is derived, so finding it means
        // that the first look at the name is over. No event loop runs between this wait and
        // createUser(), so the derived result can't be handled before the name is taken.
        QVERIFY(LoopbackProtocolClient::waitUntil(
            [connection] { return connection->findChild<UserSelfRegistrationRoutine *>() != nullptr; },
            LoopbackProtocolClient::DefaultTimeoutMs));
        users->createUser(storage_test::makeUser(3, QStringLiteral("newbie")));
        QCOMPARE(firstArrival(fixture.client(), LoopbackProtocolClient::DefaultTimeoutMs),
                 QStringList {registrationAnswer(66, UserSelfRegistrationError::InvalidUserName)});
        // The name still belongs to the user inserted by hand, and the three users are the two
        // from the start plus that one: the late refusal stored nothing.
        QCOMPARE(users->findUserByUserName(QStringLiteral("newbie")).userId(), qint64(3));
        QCOMPARE(users->selectAllUsers().size(), 3);
    }

private:
    std::unique_ptr<SmtpTestServer> m_smtp;
    // Filled by init() for each row and handed back by cleanup().
    QSslConfiguration m_savedTls;
};

// The include below belongs to the class: it is declared with Q_OBJECT in a source file, so the
// code moc generates for its slots has to be compiled here as well.
TOLVAR_TEST_CLASS(SelfRegistrationHandlersTest)

#include "tst_self_registration_handlers.moc"
