/*
 * Runs directory logins end to end: a client on loopback sends a login request to a real server,
 * the server asks a slapd process about the user, and the tests check the reply, the user row and
 * the log. One slapd is started before the first test and shared, while each test opens a server
 * and database of its own and points it at a directory with setOptions before it logs in. Where
 * the directory must misbehave, a test puts a relay in front of the shared slapd, a mute TCP
 * server in its place, or a second slapd that it can stop. The log capture is shared too, and is
 * searched for secrets after the last test.
 */
#include "asn1/asn1_arg_list.h"
#include "client_server_protocol/login_response.h"
#include "engine/engine_event_type.h"
#include "engine/server_property_engine.h"
#include "engine/user_picture_engine.h"
#include "ldap/impl/ldap_message_envelope.h"
#include "login_test_util.h"
#include "network_message_processor/impl/login_handlers.h"
#include "persistent_data_entities/directory_field_mapping.h"
#include "persistent_data_entities/directory_server_options.h"
#include "persistent_data_entities/password_hash.h"
#include "processor_fixture.h"
#include "test_support/log_capture.h"
#include "test_support/loopback_relay.h"
#include "test_support/slapd_fixture.h"
#include "test_support/test_registry.h"

#include <QTcpServer>
#include <QTest>

#include <memory>

using namespace client_server_protocol;
using namespace processor_test;
using network_message_processor_impl::LoginViaDirectoryServerRoutine;
using test_support::LoopbackRelay;
using test_support::SlapdFixture;

namespace {

// The login's limit in these tests, instead of 30 s.
constexpr int ShortLoginTimeoutMs = 500;

// Distinct enough to be searched for in the log, where a common word could match an innocent line.
// It also serves as the wrong administrative password.
const QString WrongPassword = QStringLiteral("not-the-password-4711");
// localUserLogsInLocally takes the absence of this text from the log as the sign that the
// directory was not asked.
const QString BindingLine = QStringLiteral("Directory Server binding, DN: ");

// 200 KB: slapd gives it, and the entry around it, three length octets.
QByteArray largePicture()
{
    // 8 + 204800 bytes, 204808 in all. The tail has no defined content until the loop below has
    // filled it.
    QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200 * 1024, Qt::Uninitialized);
    // Starts behind the signature. Each byte depends on its index alone, so two calls give equal
    // pictures, which the comparison after the login relies on. For i = 1000 the sum is 131000 +
    // 1, and its low byte is 185. The i / 997 term shifts a pattern that would otherwise repeat
    // every 256 bytes.
    for (int i = 8; i < picture.size(); ++i)
        picture[i] = char((i * 131 + i / 997) & 0xff);
    return picture;
}

// Every message the directory sends, with a password-policy response
// control after its operation, as a directory with such a policy adds one.
QByteArray withControl(QByteArray *bytes)
{
    // A control is a sequence of its type's OID and its value. The value here, 30 00, is an empty
    // sequence.
    Asn1ArgList control;
    control.appendOctetString(QStringLiteral("1.3.6.1.4.1.42.2.27.8.5.1"));
    control.appendOctetString(QByteArray::fromHex("3000"));
    // LDAP puts a list of controls under context tag 0 behind the operation, so the single control
    // is wrapped twice: first in the list, then in the tagged element.
    Asn1ArgList controls;
    controls.appendSequence(control);
    Asn1ArgList element;
    element.appendContextSpecific(0, controls);
    QByteArray out;
    // Where the next message starts; after the loop, the end of the last one taken.
    int position = 0;
    int splitEnd = 0;
    ldap_impl::LDAPMessageEnvelope envelope;
    // The buffer can hold several messages or end inside one, so the loop goes on until take()
    // reports something other than Taken. Each message is encoded anew around its longer content,
    // so that its outer length counts the control as well.
    while (ldap_impl::LDAPMessageEnvelope::take(*bytes, &position, &splitEnd, &envelope)
           == ldap_impl::LDAPMessageEnvelope::Take::Taken)
        out += ldap_impl::LDAPMessageEnvelope(envelope.content() + element.toByteArray()).toByteArray();
    // Only what was taken leaves the buffer. The start of an unfinished message stays for the next
    // call, which a 200 KB entry arriving in pieces depends on.
    bytes->remove(0, position);
    return out;
}

// The fixture's users take ids the id counter does not know: directory
// users are made on a database without them.
// alice can log in; dup has two entries; jörg is refused by the local
// user-name validator.
QString usersLdif()
{
    const QString person = QStringLiteral("objectClass: inetOrgPerson\nobjectClass: tolvarTestPerson\n");
    // {suffix} and {password} are still unfilled when the text goes to the fixture. Parents stand
    // before their children, since an entry cannot be added below one that does not exist, and a
    // blank line ends each entry. A double colon marks a base64 value, needed for the binary
    // picture and for the name with an umlaut; that entry's DN is built from cn and so stays
    // ASCII.
    return QStringLiteral("dn: {suffix}\nobjectClass: dcObject\nobjectClass: organization\ndc: tolvar\no: Tolvar\n\n"
                          "dn: ou=people,{suffix}\nobjectClass: organizationalUnit\nou: people\n\n"
                          "dn: ou=other,{suffix}\nobjectClass: organizationalUnit\nou: other\n\n")
           + QStringLiteral("dn: uid=alice,ou=people,{suffix}\n") + person
           + QStringLiteral("uid: alice\ncn: Alice Example\ngivenName: Alice\nsn: Example\n"
                            "userPassword: {password}\n\n")
           + QStringLiteral("dn: uid=dup,ou=people,{suffix}\n") + person
           + QStringLiteral("uid: dup\ncn: Dup One\nsn: One\nuserPassword: {password}\n\n")
           + QStringLiteral("dn: uid=dup,ou=other,{suffix}\n") + person
           + QStringLiteral("uid: dup\ncn: Dup Two\nsn: Two\nuserPassword: {password}\n\n")
           + QStringLiteral("dn: uid=pat,ou=people,{suffix}\n") + person
           + QStringLiteral("uid: pat\ncn: Pat Example\nsn: Example\nthumbnailPhoto:: %1\nuserPassword: {password}\n\n")
                 .arg(QString::fromLatin1(largePicture().toBase64()))
           + QStringLiteral("dn: cn=Joerg,ou=people,{suffix}\n") + person
           + QStringLiteral("uid:: %1\ncn: Joerg\nsn: Example\nuserPassword: {password}\n\n")
                 .arg(QString::fromLatin1(QString::fromUtf8("j\xC3\xB6rg").toUtf8().toBase64()));
}

} // namespace

// The directory login against a real slapd on loopback, over a real server
// on 127.0.0.1 and its engine on a temporary database.
class LoginViaDirectoryServerTest : public QObject {
    Q_OBJECT

private:
    // Null if initTestCase skipped; cleanupTestCase tells by it that nothing was started.
    std::unique_ptr<test_support::LogCapture> m_log;
    // Must keep running for all tests, so directoryStopped uses another one.
    std::unique_ptr<SlapdFixture> m_slapd;

    // Where the server finds its directory and how it binds there as administrator. Only baseDn
    // has a useful default, so three values in braces are enough for a target that searches the
    // whole suffix.
    struct Target {
        QString host;
        quint16 port = 0;
        QString adminPassword;
        QString baseDn = SlapdFixture::suffix();
    };

    Target slapdTarget(const SlapdFixture &slapd) const { return {slapd.host(), slapd.port(), slapd.rootPassword()}; }
    // The shared slapd behind the relay.
    Target relayTarget(const LoopbackRelay &relay) const
    {
        // The address is the relay's but the password is slapd's, because the bind is still
        // answered by the slapd behind it.
        return {relay.host(), relay.port(), m_slapd->rootPassword()};
    }

    // Needs an opened fixture, as the engine comes from there. It may also be called while a login
    // waits, which is how optionsChangedDuringTheWait interrupts one.
    static void setOptions(Engine *engine, const Target &target, const QString &userNameAttribute = "uid")
    {
        engine->serverPropertyEngine()->setDirectoryServerOptions(DirectoryServerOptions(
            true, HostPort(target.host, target.port), false, SlapdFixture::rootDn(), target.adminPassword,
            target.baseDn, userNameAttribute, false, 3600000, DirectoryFieldMapping::defaultMapping()));
    }

    // Opens a new connection per call, so two calls are two separate clients. A failed connect
    // gives an empty list, the same as a missing reply. The request id is 11, which the expected
    // refusal texts repeat.
    static QList<Message> logIn(ProcessorFixture &fixture, const QString &userName, const QString &password)
    {
        LoopbackProtocolClient *client = fixture.connectClient();
        if (client == nullptr)
            return {};
        return logInWith(client, loginRequest(11, userName, password));
    }

    // Turns a missing reply into text, so that the comparison fails readably instead of reading
    // the first element of an empty list.
    static QString firstText(const QList<Message> &replies)
    {
        return replies.isEmpty() ? QStringLiteral("(no reply)") : replies.first()->toString();
    }
    // A missing reply counts as UnknownError, which no test here expects, so it cannot pass for a
    // right answer. The first message must be a login response, as the cast does not check it.
    static LoginResponseStatus statusOf(const QList<Message> &replies)
    {
        return replies.isEmpty() ? LoginResponseStatus::UnknownError
                                 : static_cast<const LoginResponse &>(*replies.first()).status();
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so the tests themselves need not ask
        // again.
        if (!SlapdFixture::isInstalled())
            QSKIP("slapd is not installed (scripts/bootstrap installs it)");
        // Made before slapd starts, so that a failed start still leaves both pointers set for
        // cleanupTestCase.
        m_log = std::make_unique<test_support::LogCapture>();
        m_slapd = std::make_unique<SlapdFixture>();
        m_slapd->setUsersLdif(usersLdif());
        QVERIFY2(m_slapd->start(), qPrintable(m_slapd->errorString()));
    }

    void cleanupTestCase()
    {
        // Qt Test comes here after a skip as well, when m_slapd is null and must not be read.
        if (!m_log)
            return;
        // No password, stored value or derived key in any line of any row.
        for (const QString &secret : {m_slapd->userPassword(), m_slapd->rootPassword(), WrongPassword,
                                      User::passwordHashFromPassword(m_slapd->userPassword())})
            QVERIFY2(!m_log->anyContains(secret), qPrintable(secret));
        // Values made during a login are not known here, so the search is for the text that marks
        // one.
        QVERIFY(!m_log->anyContains(QStringLiteral("pbkdf2-sha256$")));
        m_log.reset();
        m_slapd.reset();
    }

    void newUserFromDirectory()
    {
        ProcessorFixture fixture;
        // No local users: alice can only come from the directory.
        QVERIFY(fixture.open(0));
        setOptions(fixture.engine(), slapdTarget(*m_slapd));
        const QList<Message> first = logIn(fixture, QStringLiteral("alice"), m_slapd->userPassword());
        QVERIFY2(!first.isEmpty(), "no reply");
        const auto &response = static_cast<const LoginResponse &>(*first.first());
        QCOMPARE(response.status(), LoginResponseStatus(LoginResponseStatus::Success));
        const User created = fixture.engine()->userEngine()->findUserByUserName(QStringLiteral("alice"));
        QVERIFY(!created.isNull());
        QCOMPARE(response.userId(), created.userId());
        QVERIFY(created.properties().isUserFromDirectoryServer());
        QCOMPARE(created.properties().firstName(), QStringLiteral("Alice"));
        QVERIFY(!PasswordHash::needsUpgrade(created.passwordHash()));
        // The row must hold a value that the typed password verifies against, not just a mark that
        // the user is the directory's.
        QVERIFY(PasswordHash::verify(m_slapd->userPassword(), created.passwordHash()));

        // The second login finds the password unchanged: nothing is written.
        fixture.sessions().engineEvents().clear();
        const QList<Message> second = logIn(fixture, QStringLiteral("alice"), m_slapd->userPassword());
        QVERIFY(!second.isEmpty());
        const auto &again = static_cast<const LoginResponse &>(*second.first());
        QCOMPARE(again.status(), LoginResponseStatus(LoginResponseStatus::Success));
        // The second login came over another connection, so it must have a session of its own.
        QVERIFY(again.userSessionId() != response.userSessionId());
        const User after = fixture.engine()->userEngine()->findUserByUserName(QStringLiteral("alice"));
        QCOMPARE(after.toString(), created.toString());
        QCOMPARE(after.passwordHash(), created.passwordHash());
        // Catches a write that put equal values back, which the two comparisons above would miss.
        QCOMPARE(userUpdateCount(fixture.sessions().engineEvents()), 0);
    }

    void refusals_data()
    {
        // Each row changes one thing against a login that works, so the status can be put down to
        // that one thing. Statuses travel as int, which needs no meta-type declaration, and are
        // turned back in refusals().
        QTest::addColumn<QString>("userName");
        QTest::addColumn<int>("passwordKind"); // 0 the user's, 1 a wrong one, 2 empty
        QTest::addColumn<bool>("isAdminPasswordWrong");
        QTest::addColumn<QString>("baseDn");
        QTest::addColumn<int>("status");
        const QString suffix = SlapdFixture::suffix();
        QTest::newRow("wrong password") << "alice" << 1 << false << suffix
                                        << int(LoginResponseStatus::DirectoryServerInvalidCredentialsError);
        // LDAP treats a simple bind with a name and an empty password as unauthenticated, and a
        // directory may answer it with success. The login must be refused as for a wrong password.
        QTest::newRow("empty password") << "alice" << 2 << false << suffix
                                        << int(LoginResponseStatus::DirectoryServerInvalidCredentialsError);
        // The user's own password is right here. The reply must blame the configuration, not the
        // user.
        QTest::newRow("administrative bind refused")
            << "alice" << 0 << true << suffix << int(LoginResponseStatus::DirectoryServerMisconfigurationError);
        QTest::newRow("no entry") << "nobody" << 0 << false << suffix << int(LoginResponseStatus::NoSuchUserError);
        // The two entries lie under different units, and the suffix as search base covers both.
        QTest::newRow("two entries") << "dup" << 0 << false << suffix
                                     << int(LoginResponseStatus::DirectoryServerDuplicateUsersError);
        QTest::newRow("name the validator refuses")
            << QString::fromUtf8("j\xC3\xB6rg") << 0 << false << suffix
            << int(LoginResponseStatus::DirectoryServerUnsupportedUserNameError);
        // Only the search base changes, not the DN that binds, so the administrative bind passes
        // and the search is what fails.
        QTest::newRow("base DN the directory does not hold")
            << "alice" << 0 << false << QStringLiteral("dc=elsewhere,dc=test")
            << int(LoginResponseStatus::DirectoryServerUserSearchError);
    }
    void refusals()
    {
        QFETCH(QString, userName);
        QFETCH(int, passwordKind);
        QFETCH(bool, isAdminPasswordWrong);
        QFETCH(QString, baseDn);
        QFETCH(int, status);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(0));
        Target target = slapdTarget(*m_slapd);
        target.baseDn = baseDn;
        if (isAdminPasswordWrong)
            target.adminPassword = WrongPassword;
        setOptions(fixture.engine(), target);
        // Indexed by passwordKind, so the order must match the note on that column: 1 picks
        // WrongPassword.
        const QString passwords[] = {m_slapd->userPassword(), WrongPassword, QString()};
        const QList<Message> replies = logIn(fixture, userName, passwords[passwordKind]);
        QCOMPARE(firstText(replies), refusalText(11, LoginResponseStatus::Value(status)));
        // Answered once.
        QCOMPARE(replies.size(), 1);
        // A refusal must not leave a user behind, even where the directory holds an entry for the
        // name.
        QVERIFY(fixture.engine()->userEngine()->findUserByUserName(userName).isNull());
    }

    // A user whose entry is larger than 64 KiB, and a directory that adds a
    // control to every response: both log in, the picture intact.
    void loginsThatRealDirectoriesAnswer_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<bool>("addsControls");
        QTest::newRow("picture of 200 KB") << "pat" << false;
        QTest::newRow("control on every response") << "alice" << true;
        // The control has to follow an entry with a long length field, which neither row above
        // covers.
        QTest::newRow("both") << "pat" << true;
    }
    void loginsThatRealDirectoriesAnswer()
    {
        QFETCH(QString, userName);
        QFETCH(bool, addsControls);
        // Used in every row, also without a rewrite, so that the rows differ in nothing but the
        // user and the control.
        LoopbackRelay relay(m_slapd->host(), m_slapd->port());
        QVERIFY(relay.listen());
        if (addsControls)
            relay.setTargetRewrite(&withControl);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(0));
        setOptions(fixture.engine(), relayTarget(relay));
        const QList<Message> replies = logIn(fixture, userName, m_slapd->userPassword());
        // Names are compared so that a failure prints the status as text.
        QCOMPARE(statusOf(replies).name(), LoginResponseStatus(LoginResponseStatus::Success).name());
        const User created = fixture.engine()->userEngine()->findUserByUserName(userName);
        QVERIFY(!created.isNull());
        const QByteArray picture =
            fixture.engine()->userPictureEngine()->findUserPictureByUserId(created.userId()).imageData();
        // Only pat's entry has a photo; for alice the picture engine must return no image data.
        QCOMPARE(picture, userName == QLatin1String("pat") ? largePicture() : QByteArray());
    }

    // A directory that accepts the connection and never answers.
    void silentDirectoryEndsTheLogin()
    {
        QTcpServer silent;
        // Port 0 lets the system pick a free port. A connect succeeds, so the login waits for an
        // answer instead of failing at once as on a closed port.
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        ProcessorFixture fixture;
        QVERIFY(fixture.open(0));
        setOptions(fixture.engine(), {silent.serverAddress().toString(), silent.serverPort(), m_slapd->rootPassword()});
        Connection *connection = nullptr;
        // The server's end of the connection is needed as well, because the routine is started
        // here directly and not by a request from the client.
        LoopbackProtocolClient *client = fixture.connectClient(&connection);
        QVERIFY(client);
        // As the login handler starts it, with a short limit.
        new LoginViaDirectoryServerRoutine(loginRequest(11, QStringLiteral("alice"), m_slapd->userPassword()),
                                           fixture.server(), connection, ShortLoginTimeoutMs);
        const QList<Message> replies = waitForLogin(client);
        QCOMPARE(firstText(replies), refusalText(11, LoginResponseStatus::DirectoryServerUnavailableError));
        QCOMPARE(replies.size(), 1);
        // Shows that the login did reach the directory and ended by its time limit, not by a
        // failed connect.
        QVERIFY(silent.hasPendingConnections());
        // One more round trip: nothing may arrive behind the single reply.
        QCOMPARE(ProcessorFixture::untilMarker(client).size(), 0);
    }

    void localUserLogsInLocally()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(1));
        setStoredValue(fixture.engine(), QStringLiteral("u1"),
                       PasswordHash::make(User::passwordHashFromPassword(testPassword()), TestIterations));
        setOptions(fixture.engine(), slapdTarget(*m_slapd));
        // Earlier tests have logged binding lines, which would fail the search below.
        m_log->clear();
        const QList<Message> replies = logIn(fixture, QStringLiteral("u1"), testPassword());
        QCOMPARE(statusOf(replies), LoginResponseStatus(LoginResponseStatus::Success));
        QVERIFY(!m_log->anyContains(BindingLine));
    }

    void directoryStopped()
    {
        SlapdFixture slapd;
        slapd.setUsersLdif(usersLdif());
        QVERIFY2(slapd.start(), qPrintable(slapd.errorString()));
        ProcessorFixture fixture;
        QVERIFY(fixture.open(0));
        setOptions(fixture.engine(), slapdTarget(slapd));
        // Creates alice's row as a directory user, with a stored value that could be checked
        // locally. Without this step the login after the stop would be that of an unknown user,
        // another case.
        QCOMPARE(statusOf(logIn(fixture, "alice", slapd.userPassword())),
                 LoginResponseStatus(LoginResponseStatus::Success));
        slapd.stop();
        // The user comes from the directory: the directory decides, and is gone.
        const QList<Message> replies = logIn(fixture, QStringLiteral("alice"), slapd.userPassword());
        QCOMPARE(firstText(replies), refusalText(11, LoginResponseStatus::DirectoryServerUnavailableError));
        QCOMPARE(replies.size(), 1);
        // cleanupTestCase asks only the shared slapd for its passwords, so those of this one are
        // looked for here.
        QVERIFY(!m_log->anyContains(slapd.userPassword()));
        QVERIFY(!m_log->anyContains(slapd.rootPassword()));
    }

    void optionsChangedDuringTheWait()
    {
        LoopbackRelay relay(m_slapd->host(), m_slapd->port());
        QVERIFY(relay.listen());
        // Stops the login at a known point, so that the options change in the middle of it and not
        // before or after.
        relay.setHolding(true);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(0));
        const Target target = relayTarget(relay);
        setOptions(fixture.engine(), target);
        LoopbackProtocolClient *client = fixture.connectClient();
        QVERIFY(client);
        // Sent without waiting for the reply, which is not due until the options change.
        client->send(loginRequest(11, QStringLiteral("alice"), m_slapd->userPassword()));
        // The administrative bind waits in the relay.
        QVERIFY(LoopbackProtocolClient::waitUntil([&] { return relay.clientByteCount() > 0; },
                                                  LoopbackProtocolClient::DefaultTimeoutMs));
        // Host, port and password stay the same, only the user name attribute differs. That is
        // enough to end the waiting login, which would otherwise go on with options no longer in
        // force.
        setOptions(fixture.engine(), target, QStringLiteral("cn"));
        const QList<Message> replies = waitForLogin(client);
        QCOMPARE(firstText(replies), refusalText(11, LoginResponseStatus::DirectoryServerUnavailableError));
        QCOMPARE(replies.size(), 1);
        // What the directory answers now reaches nobody.
        relay.setHolding(false);
        QCOMPARE(ProcessorFixture::untilMarker(client).size(), 0);
        // No row means that the login did not run on to its end once the relay let the answers
        // through.
        QVERIFY(fixture.engine()->userEngine()->findUserByUserName(QStringLiteral("alice")).isNull());
    }

    void connectionDroppedDuringTheSearch()
    {
        LoopbackRelay relay(m_slapd->host(), m_slapd->port());
        QVERIFY(relay.listen());
        // The search is the first request that names the user.
        relay.setCloseWhen([](const QByteArray &sent) { return sent.contains("alice"); });
        ProcessorFixture fixture;
        QVERIFY(fixture.open(0));
        const Target target = relayTarget(relay);
        setOptions(fixture.engine(), target);
        LoopbackProtocolClient *client = fixture.connectClient();
        QVERIFY(client);
        m_log->clear();
        const QList<Message> replies = logInWith(client, loginRequest(11, "alice", m_slapd->userPassword()));
        // The client's drop and then the search's failure: one reply.
        QCOMPARE(firstText(replies), refusalText(11, LoginResponseStatus::DirectoryServerUnavailableError));
        QCOMPARE(replies.size(), 1);
        QCOMPARE(ProcessorFixture::untilMarker(client).size(), 0);
        // The reply has the same status as for a silent or stopped directory; this line shows that
        // the broken exchange itself was noticed.
        QVERIFY(!m_log->matching(QStringLiteral("Directory Server communication failure, DN: ")).isEmpty());
    }
};

// Q_OBJECT in a source file needs the .moc included below the class, where its definition is
// complete.
TOLVAR_TEST_CLASS(LoginViaDirectoryServerTest)
#include "tst_login_via_directory_server.moc"
