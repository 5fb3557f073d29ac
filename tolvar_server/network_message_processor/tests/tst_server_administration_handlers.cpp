/*
 * Exercises the requests that read and change a server's settings: health figures, crash reports,
 * directory, TLS, SMTP and self-registration options, a test mail and a crash set off in a child
 * process. A typical test opens its own fixture, logs in as user 2, sends a request and compares
 * the reply, then reads the property engine to see what was really stored. Secrets run through all
 * of it: getters leave them out, setters keep or drop the stored one by rules that the rows spell
 * out, and the log must not show them. The mail server and two TLS configurations, with and
 * without the test CA, are prepared once and shared.
 */
#include "application_logger/application_logger.h"
#include "client_server_protocol/delete_server_crash_reports_request.h"
#include "client_server_protocol/directory_server_options_request.h"
#include "client_server_protocol/send_test_email_request.h"
#include "client_server_protocol/send_test_email_response.h"
#include "client_server_protocol/server_crash_reports_request.h"
#include "client_server_protocol/server_health_request.h"
#include "client_server_protocol/server_health_response.h"
#include "client_server_protocol/set_directory_server_options_request.h"
#include "client_server_protocol/set_server_ssl_options_request.h"
#include "client_server_protocol/set_smtp_server_options_request.h"
#include "client_server_protocol/set_user_self_registration_options_request.h"
#include "client_server_protocol/smtp_server_options_request.h"
#include "client_server_protocol/user_self_registration_options_request.h"
#include "engine/engine.h"
#include "engine/server_property_engine.h"
#include "engine/user_engine.h"
#include "handler_test_util.h"
#include "network_message_processor/impl/server_administration_handlers.h"
#include "persistent_data_entities/directory_server_options.h"
#include "persistent_data_entities/server_ssl_options.h"
#include "persistent_data_entities/smtp_server_options.h"
#include "persistent_data_entities/user_self_registration_options.h"
#include "processor_fixture.h"
#include "test_support/log_capture.h"
#include "test_support/slapd_fixture.h"
#include "test_support/smtp_test_server.h"
#include "test_support/test_ca.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/tolvar_server.h"
#include "tolvar_server_core/tolvar_server_health_probe.h"
#include "tolvar_server_core/user_session_pool.h"
#include "vudov_network/ssl_util.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfoList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace client_server_protocol;
using namespace processor_test;
using network_message_processor_impl::SendTestEmailRoutine;
using network_message_processor_impl::SetServerSslOptionsRequestHandler;

namespace {

// Long enough for a loaded machine to see the peer's silence, short enough
// for a test.
constexpr int ShortTimeoutMs = 1500;

// Only the password varies. What should be stored or sent back can so be built with the same call
// and another password, and be compared byte by byte, which covers the unchanged fields too.
DirectoryServerOptions directoryOptions(const QString &adminPassword)
{
    return DirectoryServerOptions(true, HostPort(QStringLiteral("127.0.0.1"), 389), false,
                                  QStringLiteral("cn=admin,dc=example,dc=org"), adminPassword,
                                  QStringLiteral("ou=people,dc=example,dc=org"), QStringLiteral("uid"), true, 60000,
                                  DirectoryFieldMapping());
}

// SMTPS is off in these options, so for a real delivery the port has to be the STARTTLS port of
// the test server.
SmtpServerOptions smtpOptions(const QString &host, quint16 port, const QString &userName, const QString &password)
{
    return SmtpServerOptions(host, port, userName, password, QStringLiteral("server@example.org"),
                             QStringLiteral("Tolvar"), false, false);
}

QString certificatePem()
{
    return QString::fromLatin1(test_support::TestCa::instance().serverCertificate().toPem());
}

// The unencrypted key that belongs to certificatePem(); the rows of setServerSslOptions() depend
// on the two being a pair.
QString keyPem()
{
    return QString::fromLatin1(test_support::TestCa::instance().serverKey().toPem());
}

// Encrypted with "right"; made once, since every encryption differs.
QString encryptedKeyPem()
{
    // Tests store this text and later compare the stored options with it byte by byte, so two
    // calls have to give exactly the same text.
    static const QString pem = QString::fromLatin1(test_support::TestCa::instance().serverKey().toPem("right"));
    return pem;
}

} // namespace

// There is no init() or cleanup() here. The trusting TLS configuration stays the default for the
// run, and sendTestEmail() is the one test that exchanges it and puts it back.
class ServerAdministrationHandlersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Crash reports and log files of this run go to a folder of its own.
        QVERIFY(m_dataHome.isValid());
        // Has to be set before anything asks for the data folder, or reports would be written to
        // and deleted from the folder of the user who runs the tests.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome.path()));
        QVERIFY2(test_support::TestCa::instance().isValid(),
                 qPrintable(test_support::TestCa::instance().errorString()));
        // The order matters: the first copy is taken before the test CA is added and the second
        // one after it. From here on the trusting configuration is the default.
        m_untrusting = QSslConfiguration::defaultConfiguration();
        test_support::TestCa::instance().trustInDefaultConfiguration();
        m_trusting = QSslConfiguration::defaultConfiguration();
        m_smtp = std::make_unique<test_support::SmtpTestServer>();
        QVERIFY2(m_smtp->start(), qPrintable(m_smtp->errorString()));
    }
    void cleanupTestCase() { m_smtp.reset(); }

    void serverHealth()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        LoopbackProtocolClient *client = fixture.logIn(2);
        QVERIFY(client);
        const auto response =
            theReply<ServerHealthResponse>(ProcessorFixture::exchange(client, ServerHealthRequest(3)));
        QVERIFY(response);
        QCOMPARE(response->requestId(), 3);
        // Both ends of the range are 21, so these two lines have to change together with the
        // protocol version. The casts are needed because QCOMPARE wants both sides to have one
        // type.
        QCOMPARE(response->tolvarServerMinProtocolVersion(), qint16(21));
        QCOMPARE(response->tolvarServerMaxProtocolVersion(), qint16(21));
        QCOMPARE(response->tolvarServerVersion(), QCoreApplication::applicationVersion());
        // The asking client's own connection and session.
        QCOMPARE(response->numberOfTcpConnections(), 1);
        QCOMPARE(response->numberOfUserSessions(), 1);
        // Worked out after the reply has come in, so it can't be smaller than the uptime the
        // server reported. That gives an upper bound without a guess at how long the exchange
        // took.
        const qint64 uptime = QDateTime::currentMSecsSinceEpoch() - fixture.server()->startTimeInMillis();
        QVERIFY(response->tolvarServerUptimeInMillis() >= 0);
        QVERIFY(response->tolvarServerUptimeInMillis() <= uptime);
        QCOMPARE(response->tolvarServerHealth().toString(), fixture.server()->healthProbe()->serverHealth().toString());
    }

    void crashReports_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("count");
        // The number of reports is the limit plus one, held down by the five files there are: 0
        // gives 1, 2 gives 3, 9 gives 5, and -1 gives none.
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("2 of five") << 2 << 3;
        QTest::newRow("more than there are") << 9 << 5;
        QTest::newRow("-1") << -1 << 0;
    }
    void crashReports()
    {
        QFETCH(int, limit);
        QFETCH(int, count);
        // The rows share one folder, so whatever an earlier row left after a failed check is
        // removed first.
        ApplicationLogger::global()->removeCrashReports();
        const QDir folder = ApplicationLogger::global()->crashReportsFolder();
        QStringList newestFirst;
        // The five files get times one second apart, from 100 to 96 seconds ago. Their order by
        // age is then fixed and depends neither on how fast they are written nor on how finely the
        // file system stores times.
        const QDateTime base = QDateTime::currentDateTimeUtc().addSecs(-100);
        for (int i = 0; i < 5; ++i) {
            const QString path = folder.absoluteFilePath(QStringLiteral("crash-%1.log").arg(i));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The text ends at a zero byte.
            file.write(QStringLiteral("Report %1 \u00e5\r\n").arg(i).toUtf8() + QByteArray("\0hidden", 7));
            file.close();
            // The file is closed and opened again before its time is set. Closing writes out the
            // buffered text, and doing that after setFileTime() would give the file a new
            // modification time.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(base.addSecs(i), QFileDevice::FileModificationTime));
            file.close();
            // The last file written has the latest time, so prepending leaves the newest in front.
            // The zero byte and the six letters after it, the 7 bytes appended above, are missing
            // from the expected text.
            newestFirst.prepend(QStringLiteral("File: ") + path
                                + QStringLiteral("\r\n\r\nReport %1 \u00e5\r\n").arg(i));
        }
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        LoopbackProtocolClient *client = fixture.logIn(2);
        QVERIFY(client);
        const auto response = theReply<ServerCrashReportsResponse>(
            ProcessorFixture::exchange(client, ServerCrashReportsRequest(4, limit)));
        QVERIFY(response);
        QCOMPARE(response->crashReports(), newestFirst.mid(0, count));

        QCOMPARE(ProcessorFixture::exchangeTexts(client, DeleteServerCrashReportsRequest(5)),
                 QStringList {DeleteServerCrashReportsResponse(5, ResponseError()).toString()});
        // A limit of 9 would let ten reports through, so the empty list means that the folder is
        // really empty.
        const auto after =
            theReply<ServerCrashReportsResponse>(ProcessorFixture::exchange(client, ServerCrashReportsRequest(6, 9)));
        QVERIFY(after);
        QCOMPARE(after->crashReports(), QStringList());
    }

    // No getter gives a stored secret back.
    void gettersHideSecrets()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        ServerPropertyEngine *properties = fixture.engine()->serverPropertyEngine();
        // All three options are stored through the engine, each with a secret, before the client
        // asks for them.
        properties->setDirectoryServerOptions(directoryOptions(QStringLiteral("dir-secret")));
        properties->setServerSslOptions(
            ServerSslOptions(true, certificatePem(), encryptedKeyPem(), QStringLiteral("right")));
        properties->setSmtpServerOptions(smtpOptions(QStringLiteral("mail.example.org"), 587, QStringLiteral("mailer"),
                                                     QStringLiteral("smtp-secret")));
        LoopbackProtocolClient *client = fixture.logIn(2);
        QVERIFY(client);
        // Started only after the secrets were stored, so that it covers what the three getters
        // log.
        test_support::LogCapture log;

        const auto directory = theReply<DirectoryServerOptionsResponse>(
            ProcessorFixture::exchange(client, DirectoryServerOptionsRequest(7)));
        QVERIFY(directory);
        // The expected bytes come from the same options with an empty password. The getter thus
        // blanks the password and leaves every other field as it is.
        QCOMPARE(directory->directoryServerOptions().toByteArray(), directoryOptions(QString()).toByteArray());

        const auto ssl =
            theReply<ServerSslOptionsResponse>(ProcessorFixture::exchange(client, ServerSslOptionsRequest(8)));
        QVERIFY(ssl);
        // Of the TLS options both the key and its password are left out, though the key is stored
        // encrypted. The certificate is public and comes back unchanged.
        QCOMPARE(ssl->serverSslOptions().toByteArray(),
                 ServerSslOptions(true, certificatePem(), QString(), QString()).toByteArray());

        const auto smtp =
            theReply<SmtpServerOptionsResponse>(ProcessorFixture::exchange(client, SmtpServerOptionsRequest(9)));
        QVERIFY(smtp);
        QCOMPARE(
            smtp->smtpServerOptions().toByteArray(),
            smtpOptions(QStringLiteral("mail.example.org"), 587, QStringLiteral("mailer"), QString()).toByteArray());

        // "PRIVATE KEY" is part of the first line of a PEM key, encrypted or not, so this search
        // finds a logged key without knowing its text.
        for (const char *secret : {"dir-secret", "smtp-secret", "PRIVATE KEY"})
            QVERIFY2(!log.anyContains(QLatin1String(secret)), secret);
    }

    void setDirectoryServerOptions_data()
    {
        QTest::addColumn<bool>("changeAdminPassword");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        // The flag alone decides. While it is false a given password is ignored, and once it is
        // true an empty one is taken at its word and clears the stored one.
        QTest::newRow("kept") << false << ""
                              << "dir-secret";
        QTest::newRow("kept over a given one") << false << "other"
                                               << "dir-secret";
        QTest::newRow("changed") << true << "other"
                                 << "other";
        QTest::newRow("changed to empty") << true << ""
                                          << "";
    }
    void setDirectoryServerOptions()
    {
        QFETCH(bool, changeAdminPassword);
        QFETCH(QString, given);
        QFETCH(QString, stored);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        ServerPropertyEngine *properties = fixture.engine()->serverPropertyEngine();
        properties->setDirectoryServerOptions(directoryOptions(QStringLiteral("dir-secret")));
        LoopbackProtocolClient *client = fixture.logIn(2);
        QVERIFY(client);
        const auto response = theReply<SetDirectoryServerOptionsResponse>(ProcessorFixture::exchange(
            client, SetDirectoryServerOptionsRequest(10, directoryOptions(given), changeAdminPassword)));
        QVERIFY(response);
        QCOMPARE(response->toString(), SetDirectoryServerOptionsResponse(10, ResponseError()).toString());
        // Read from the engine and not through the getter request, because that one would leave
        // the password out.
        QCOMPARE(properties->directoryServerOptions().toByteArray(), directoryOptions(stored).toByteArray());
    }

    // A set that keeps the stored password still reaches the directory: the
    // next synchronisation pass binds with it and brings in the directory's
    // users.
    void keptDirectoryPasswordBinds()
    {
        if (!test_support::SlapdFixture::isInstalled())
            QSKIP("slapd is not installed; scripts/bootstrap installs it");
        test_support::SlapdFixture slapd;
        QVERIFY2(slapd.start(), qPrintable(slapd.errorString()));
        // Connection and account stay the same in both uses; only the password and the user
        // synchronisation change.
        const auto options = [&slapd](const QString &adminPassword, bool isUserSyncEnabled) {
            return DirectoryServerOptions(true, HostPort(slapd.host(), slapd.port()), false,
                                          test_support::SlapdFixture::rootDn(), adminPassword,
                                          test_support::SlapdFixture::suffix(), QStringLiteral("uid"),
                                          isUserSyncEnabled, 3600000, DirectoryFieldMapping());
        };
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        // The maker's users bypass the id counter; the pass adds users from 3 on.
        UserEngine *users = fixture.engine()->userEngine();
        while (users->nextUserId() <= 2) {}
        // Stored with the right password but with the synchronisation off. The request below turns
        // it on and sends an empty password with the change flag off, so a successful bind can
        // only have used the stored one.
        fixture.engine()->serverPropertyEngine()->setDirectoryServerOptions(options(slapd.rootPassword(), false));
        LoopbackProtocolClient *client = fixture.logIn(2);
        QVERIFY(client);
        // Capturing begins before the request, since the line about the bind may be logged while
        // the exchange is still going on.
        test_support::LogCapture log;
        QCOMPARE(ProcessorFixture::exchangeTexts(client,
                                                 SetDirectoryServerOptionsRequest(16, options(QString(), true), false)),
                 QStringList {SetDirectoryServerOptionsResponse(16, ResponseError()).toString()});
        const QString bound =
            QStringLiteral("Directory Server binding success, DN: ") + test_support::SlapdFixture::rootDn();
        QVERIFY2(QTest::qWaitFor([&log, &bound] { return log.anyContains(bound); }, 20000),
                 qPrintable(log.messages().join(QLatin1Char('\n'))));
        QVERIFY(!log.anyContains(QStringLiteral("Directory Server binding failure")));
        // The pass runs to its end inside the test, as it does on a loaded
        // machine: the directory's users are stored.
        QVERIFY2(QTest::qWaitFor([users] { return !users->findUserByUserName(QStringLiteral("bob")).isNull(); }, 20000),
                 qPrintable(log.messages().join(QLatin1Char('\n'))));
        QVERIFY(!users->findUserByUserName(QStringLiteral("alice")).isNull());
        // The password was used for the bind, but the log may name only the DN it was used with.
        QVERIFY(!log.anyContains(slapd.rootPassword()));
    }

    void setSmtpServerOptions_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        // There is no change flag here: an empty password means "keep", but only while host and
        // user name stay the same. With a new host or user name an empty password is stored, so
        // the old one is not sent to another server or used for another account.
        QTest::newRow("empty keeps") << "mail.example.org"
                                     << "mailer"
                                     << ""
                                     << "smtp-secret";
        QTest::newRow("new user name") << "mail.example.org"
                                       << "other"
                                       << ""
                                       << "";
        QTest::newRow("new host") << "other.example.org"
                                  << "mailer"
                                  << ""
                                  << "";
        QTest::newRow("new password") << "mail.example.org"
                                      << "mailer"
                                      << "new-secret"
                                      << "new-secret";
    }
    void setSmtpServerOptions()
    {
        QFETCH(QString, host);
        QFETCH(QString, userName);
        QFETCH(QString, given);
        QFETCH(QString, stored);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        ServerPropertyEngine *properties = fixture.engine()->serverPropertyEngine();
        properties->setSmtpServerOptions(smtpOptions(QStringLiteral("mail.example.org"), 587, QStringLiteral("mailer"),
                                                     QStringLiteral("smtp-secret")));
        LoopbackProtocolClient *client = fixture.logIn(2);
        QVERIFY(client);
        // The port changes from 587 to 25 in every row. Since the first row still keeps its
        // password, a new port alone does not count as a new server.
        QCOMPARE(ProcessorFixture::exchangeTexts(
                     client, SetSmtpServerOptionsRequest(11, smtpOptions(host, 25, userName, given))),
                 QStringList {SetSmtpServerOptionsResponse(11, ResponseError()).toString()});
        QCOMPARE(properties->smtpServerOptions().toByteArray(), smtpOptions(host, 25, userName, stored).toByteArray());
    }

    void setServerSslOptions_data()
    {
        QTest::addColumn<bool>("cloud");
        QTest::addColumn<bool>("useCa");
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("changePassword");
        QTest::addColumn<QString>("password");
        // What is stored afterwards: the key of the stored certificate, or
        // the given texts; empty when refused.
        QTest::addColumn<QString>("storedKey");
        QTest::addColumn<QString>("error");
        const QString certificate = certificatePem();
        const QString encrypted = encryptedKeyPem();
        // Key and password are both left as they are because the certificate is the stored one.
        // The client can't send the key back, as the getter never shows it to it.
        QTest::newRow("empty key keeps the stored one")
            << false << true << certificate << QString() << false << QString() << encrypted << QString();
        // The new key is not encrypted, so the password has to be changed along with it, here to
        // an empty one.
        QTest::newRow("new key and password")
            << false << true << certificate << keyPem() << true << QString() << keyPem() << QString();
        // The stored key belongs to the stored certificate and is not carried over to another one.
        // With the CA off this is no error and the key ends up empty; with the CA on, the same
        // input is refused further down.
        QTest::newRow("other certificate, empty key")
            << false << false << QStringLiteral("other") << QString() << false << QString() << QString() << QString();
        QTest::newRow("unchecked with the CA off")
            << false << false << QStringLiteral("not a certificate") << QStringLiteral("not a key") << false
            << QString() << QStringLiteral("not a key") << QString();
        QTest::newRow("cloud") << true << true << certificate << keyPem() << true << QString() << QString()
                               << QStringLiteral("Setting SSL options on a cloud server doesn't make sense");
        QTest::newRow("empty certificate") << false << true << QString() << keyPem() << true << QString() << QString()
                                           << QStringLiteral("SSL Certificate is empty");
        QTest::newRow("empty key, other certificate")
            << false << true << QStringLiteral("other") << QString() << false << QString() << QString()
            << QStringLiteral("SSL Private Key is empty");
        // The wording of the error comes from SslUtil and is not fixed by this test. The same
        // certificate and key are therefore opened with the same wrong password here, and the
        // messages found are joined the way the handler joins them.
        QStringList errors;
        QVERIFY(SslUtil::certificateAndKeyFromPem(certificate.toUtf8(), encrypted.toUtf8(), "wrong", &errors).isNull());
        QVERIFY(!errors.isEmpty());
        // The empty key keeps the stored encrypted one, and the new password does not open it. The
        // pair is tried before anything is stored, so the change is refused.
        QTest::newRow("wrong key password")
            << false << true << certificate << QString() << true << QStringLiteral("wrong") << QString()
            << errors.join(QStringLiteral("; "));
    }
    void setServerSslOptions()
    {
        QFETCH(bool, cloud);
        QFETCH(bool, useCa);
        QFETCH(QString, certificate);
        QFETCH(QString, key);
        QFETCH(bool, changePassword);
        QFETCH(QString, password);
        QFETCH(QString, storedKey);
        QFETCH(QString, error);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        ServerPropertyEngine *properties = fixture.engine()->serverPropertyEngine();
        // What is stored before the request, and what must still be there byte for byte when it is
        // refused.
        const ServerSslOptions before(true, certificatePem(), encryptedKeyPem(), QStringLiteral("right"));
        properties->setServerSslOptions(before);
        const SetServerSslOptionsRequest request(12, ServerSslOptions(useCa, certificate, key, password),
                                                 changePassword);
        QString reply;
        if (cloud) {
            // The fixture's server is not a cloud server, so a second one is made for this row and
            // the handler is called without a connection. It uses the same engine, which lets the
            // comparison at the end look at the same stored options.
            TolvarServer server(HostPort(QStringLiteral("127.0.0.1"), 0), true, fixture.engine(),
                                fixture.sessions().attachmentStorage());
            reply = SetServerSslOptionsRequestHandler::handle(request, 2, &server).toString();
        } else {
            LoopbackProtocolClient *client = fixture.logIn(2);
            QVERIFY(client);
            const QStringList replies = ProcessorFixture::exchangeTexts(client, request);
            QCOMPARE(replies.size(), 1);
            reply = replies.first();
        }
        QCOMPARE(reply, SetServerSslOptionsResponse(12, errorFrom(error)).toString());
        // After a success the password is the given one only if the flag was set; otherwise the
        // stored "right" stays, even when the key was replaced or became empty. After an error
        // nothing may have changed, not even the fields that were fine.
        const ServerSslOptions expected =
            error.isEmpty() ? ServerSslOptions(useCa, certificate, storedKey,
                                               changePassword ? password : before.privateKeyPassword())
                            : before;
        QCOMPARE(properties->serverSslOptions().toByteArray(), expected.toByteArray());
    }

    // Read back at once, and no client hears of it.
    void selfRegistrationOptions()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        LoopbackProtocolClient *client = fixture.logIn(2);
        QVERIFY(client);
        // Each set of options differs from the one before it, so a read that returned an old value
        // would be noticed.
        for (const UserSelfRegistrationOptions &options :
             {UserSelfRegistrationOptions(true, false), UserSelfRegistrationOptions(true, true),
              UserSelfRegistrationOptions(false, false)}) {
            // Exactly one text is expected, so a further message in the exchange would fail the
            // comparison.
            QCOMPARE(ProcessorFixture::exchangeTexts(client, SetUserSelfRegistrationOptionsRequest(13, options)),
                     QStringList {SetUserSelfRegistrationOptionsResponse(13, ResponseError()).toString()});
            QCOMPARE(ProcessorFixture::exchangeTexts(client, UserSelfRegistrationOptionsRequest(14)),
                     QStringList {UserSelfRegistrationOptionsResponse(14, ResponseError(), options).toString()});
        }
    }

    // The read through a null pointer goes the way of any fault: a crash
    // report with the access-violation text, and the crash exit code.
    void simulatedCrash()
    {
#if defined(__SANITIZE_ADDRESS__)
        const bool sanitizer = true;
#else
        // Where the compiler defines no such macro, an environment variable has to tell that this
        // is a sanitizer build.
        const bool sanitizer = qEnvironmentVariableIsSet("TOLVAR_SANITIZER_BUILD");
#endif
        if (sanitizer && qgetenv("ASAN_OPTIONS").contains("allow_user_segv_handler=0"))
            QSKIP("AddressSanitizer owns SIGSEGV in this run and reports the fault itself");
        // The crash happens in a child process, as it would otherwise end the test run itself.
        // HOME and the data folder both point into a new temporary folder, so nothing from
        // elsewhere can mix with the child's report.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(CRASH_CHILD_PATH), QStringList());
        QVERIFY(process.waitForFinished(120000));
        // The child is not killed by the signal. Its handler catches the fault, writes the report
        // and leaves with an exit code, so Qt sees a normal exit and the code 0x15, which is 21.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0x15);
        // Lies below the data folder given to the child above; the one report found there can only
        // be its own.
        const QDir folder(home.filePath(QStringLiteral("data/TolvarTest/simulate_crash_child/Crash Reports")));
        const QFileInfoList reports = folder.entryInfoList({QStringLiteral("*.log")}, QDir::Files);
        QCOMPARE(reports.size(), 1);
        QFile report(reports.first().absoluteFilePath());
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(report.readAll());
        QVERIFY2(text.contains(QStringLiteral("The thread tried to read from or write to a virtual address that it "
                                              "does not have appropriate access to.")),
                 qPrintable(text));
    }

    void sendTestEmail_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("errorText");
        const QString right = test_support::SmtpTestServer::password();
        const QString recipient = QStringLiteral("admin@example.org");
        // An empty error text stands for success. Connecting, logging in and sending each have a
        // text of their own, so the rows below also show how far the attempt got.
        QTest::newRow("sent") << "starttls" << right << true << recipient << QString();
        QTest::newRow("wrong password") << "starttls" << QStringLiteral("wrong") << true << recipient
                                        << QStringLiteral("Authentication to SMTP server failed");
        QTest::newRow("untrusted certificate")
            << "starttls" << right << false << recipient << QStringLiteral("Connection to SMTP server failed");
        // Server and password are right in this row, so connecting and logging in succeed. Only
        // the sending step rejects the recipient.
        QTest::newRow("line break in recipient") << "starttls" << right << true << QStringLiteral("a@x.org\r\nRCPT")
                                                 << QStringLiteral("SmtpClient::send failed");
        QTest::newRow("silent peer") << "silent" << right << true << recipient << QStringLiteral("Timeout");
        QTest::newRow("closed port") << "closed" << right << true << recipient << QStringLiteral("Timeout");
    }
    void sendTestEmail()
    {
        QFETCH(QString, peer);
        QFETCH(QString, password);
        QFETCH(bool, trusted);
        QFETCH(QString, recipient);
        QFETCH(QString, errorText);
        // Set before the routine starts, because a new connection takes its trusted certificates
        // from the default configuration.
        QSslConfiguration::setDefaultConfiguration(trusted ? m_trusting : m_untrusting);
        QTcpServer silent;
        quint16 port = m_smtp->starttlsPort();
        // The other two peers are made from a local listener: left open it accepts and says
        // nothing, closed it leaves a port without anyone behind it.
        if (peer != QLatin1String("starttls")) {
            QVERIFY(silent.listen(QHostAddress::LocalHost));
            port = silent.serverPort();
            if (peer == QLatin1String("closed"))
                silent.close();
        }
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        fixture.engine()->serverPropertyEngine()->setSmtpServerOptions(
            smtpOptions(QStringLiteral("127.0.0.1"), port, test_support::SmtpTestServer::userName(), password));
        Connection *connection = nullptr;
        // The server's end of the connection is fetched as well, since the time-out rows build
        // their routine on it.
        LoopbackProtocolClient *client = fixture.logIn(2, nullptr, &connection);
        QVERIFY(client);
        const int mailsBefore = m_smtp->receivedMails().size();
        // Begins after the options were stored, so it covers the mail attempt and its errors.
        test_support::LogCapture log;
        QList<Message> replies;
        if (errorText == QLatin1String("Timeout")) {
            // The time-out shortened; the handler's own is the default.
            client->takeMessages();
            QPointer<SendTestEmailRoutine> routine(new SendTestEmailRoutine(
                SendTestEmailRequest(15, recipient), fixture.server(), connection, ShortTimeoutMs));
            // The routine ends and deletes itself after its answer. The wait for that keeps it
            // from reaching into a fixture that is already gone.
            routine->start();
            replies = waitForReply<SendTestEmailResponse>(client);
            QVERIFY(ProcessorFixture::waitUntilDeleted(routine));
        } else {
            replies = awaitReply<SendTestEmailResponse>(client, SendTestEmailRequest(15, recipient));
        }
        // Put back before the reply is checked, because a failed check leaves the function at once
        // and would skip this line.
        QSslConfiguration::setDefaultConfiguration(m_trusting);
        const auto response = theReply<SendTestEmailResponse>(replies);
        QVERIFY(response);
        QCOMPARE(response->toString(), SendTestEmailResponse(15, errorText).toString());
        QCOMPARE(response->errorText(), errorText);
        if (errorText.isEmpty()) {
            // Waits for one mail more than before the request, since the list holds the mails of
            // earlier rows too. After that the last one is the mail of this row.
            QVERIFY(m_smtp->waitForMails(mailsBefore + 1, LoopbackProtocolClient::DefaultTimeoutMs));
            const test_support::ReceivedMail mail = m_smtp->receivedMails().last();
            QCOMPARE(mail.recipients, QStringList {recipient});
            QVERIFY(
                mail.content.contains("Subject: =?UTF-8?B?" + QByteArray("Test Email from Tolvar server").toBase64()));
            QVERIFY(mail.content.contains(
                "If you receive this message, it means that SMTP for Tolvar server settings are correct."));
        }
        // Holds in every row, for the right password as well as for the wrong one, and whether the
        // mail was sent or not.
        QVERIFY(!log.anyContains(password));
    }

private:
    // A member and not a local of initTestCase(), because the folder is deleted with this object
    // and the environment variable points to it during the whole run.
    QTemporaryDir m_dataHome;
    // The default configuration as it was before the test CA was added; the row with the untrusted
    // certificate runs with it.
    QSslConfiguration m_untrusting;
    QSslConfiguration m_trusting;
    std::unique_ptr<test_support::SmtpTestServer> m_smtp;
};

TOLVAR_TEST_CLASS(ServerAdministrationHandlersTest)
#include "tst_server_administration_handlers.moc"
