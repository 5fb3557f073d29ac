/*
 * Runs directory synchronisation from a live slapd into an engine and checks the users, pictures,
 * events and log lines that result. Options stored in the engine drive the work: the synchronizer
 * reads them, starts a pass, and starts another when they change, while its timer repeats passes.
 * For each test slapd and the engine are made anew and the synchronizer is released before the
 * engine it uses. A relay stands between synchronizer and slapd where a test needs to hold, cut or
 * count the traffic. Much of the work is asynchronous, so the helpers wait on states with a time
 * limit.
 */
#include "engine/server_property_engine.h"
#include "engine/user_engine.h"
#include "engine/user_picture_engine.h"
#include "engine_testing/engine_test_util.h"
#include "ldap/ldap_client.h"
#include "persistent_data_entities/password_hash.h"
#include "test_support/log_capture.h"
#include "test_support/loopback_relay.h"
#include "test_support/slapd_fixture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/directory_server_session.h"
#include "tolvar_server_core/directory_server_synchronizer.h"
#include "tolvar_server_core/directory_server_user_synchronizer_util.h"
#include "tolvar_server_core/tolvar_server.h"

#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QEvent>
#include <QTest>

#include <functional>
#include <limits>
#include <memory>

using engine_test::EngineFixture;
using engine_test::linesAt;
using test_support::LoopbackRelay;
using test_support::SlapdFixture;

namespace {

// An upper limit: a wait returns as soon as its condition holds, so the full time is spent only
// when something fails.
constexpr int WaitMs = 15000;
// The interval floor of these tests, instead of 30 s.
constexpr int TestMinIntervalMs = 300;
// Long enough that only the passes a test starts run.
constexpr qint64 QuietIntervalMs = 600000;

// The length is given because the data holds a zero byte, at which a plain C string would end.
const QByteArray AlicePicture("\x89PNG\r\n\x1a\n\x00\x01 alice's picture", 25);
const QByteArray CarolPicture("\xff\xd8\xff\xe0 carol");

// The comma right after "binding" keeps this text from matching the success and failure lines, so
// the start of a binding can be counted apart from its outcome.
const QString BindingLine = QStringLiteral("Directory Server binding, DN: ");
const QString BindingSuccessLine = QStringLiteral("Directory Server binding success, DN: ");
const QString BindingFailureLine = QStringLiteral("Directory Server binding failure, DN: ");
const QString CommunicationFailureLine = QStringLiteral("Directory Server communication failure, DN: ");
const QString SearchFailureLine = QStringLiteral("Directory Server search failure");
const QString DuplicateLine = QStringLiteral("Found duplicate userName records when synchronizing Directory Users");
const QString ValidationLine =
    QStringLiteral("Can't synchronize User from Directory Server due to unsupported Tolvar user name");
const QString SuspendingLine = QStringLiteral("Suspending User due to not being in Directory Server, userName: ");

// JSmith and jsmith sit under two parents: uid ignores case, so one parent
// cannot hold both. Which of them a search gives first may change as the
// directory changes, so only the test of the first pass has both.
QString usersLdif(bool withDuplicate)
{
    // The people differ on purpose. Alice has every mapped kind of value, Bob a date in another
    // form and no picture, Carol a date that cannot be read, and Dave the name that a local
    // account takes in some tests. The name with an umlaut is not accepted as a user name.
    const QString person = QStringLiteral("objectClass: inetOrgPerson\nobjectClass: tolvarTestPerson\n");
    // A double colon marks a base64 value in LDIF, needed for the pictures and the non-ASCII uid.
    // Each arg() binds to the literal before it and not to the whole sum, so every %1 gets its own
    // value. The blank lines separate the entries and must stay.
    return QStringLiteral("dn: {suffix}\nobjectClass: dcObject\nobjectClass: organization\ndc: tolvar\no: Tolvar\n\n"
                          "dn: ou=people,{suffix}\nobjectClass: organizationalUnit\nou: people\n\n"
                          "dn: ou=other,{suffix}\nobjectClass: organizationalUnit\nou: other\n\n")
           + QStringLiteral("dn: uid=alice,ou=people,{suffix}\n") + person
           + QStringLiteral("uid: alice\ncn: Alice Example\ngivenName: Alice\nsn: Example\nmail: alice@example.test\n"
                            "title: Engineer\ndepartment: Research\nbirthDate: 19800131000000Z\n"
                            "telephoneNumber: +1 555 0100\ntelephoneNumber: +1 555 0101\nstreet: 1 Main Street\n"
                            "thumbnailPhoto:: %1\nuserPassword: {password}\n\n")
                 .arg(QString::fromLatin1(AlicePicture.toBase64()))
           + QStringLiteral("dn: uid=bob,ou=people,{suffix}\n") + person
           + QStringLiteral("uid: bob\ncn: Bob Example\nsn: Example\nbirthDate: 1980-01-31\n\n")
           + QStringLiteral("dn: uid=carol,ou=people,{suffix}\n") + person
           + QStringLiteral("uid: carol\ncn: Carol Example\nsn: Example\nbirthDate: 31/01/1980\n"
                            "thumbnailPhoto:: %1\n\n")
                 .arg(QString::fromLatin1(CarolPicture.toBase64()))
           + QStringLiteral("dn: uid=dave,ou=people,{suffix}\n") + person
           + QStringLiteral("uid: dave\ncn: Dave Example\ngivenName: Dave\nsn: Example\n\n")
           + QStringLiteral("dn: cn=Joerg,ou=people,{suffix}\n") + person
           + QStringLiteral("uid:: %1\ncn: Joerg\nsn: Example\n\n")
                 .arg(QString::fromLatin1(QString::fromUtf8("j\xC3\xB6rg").toUtf8().toBase64()))
           + QStringLiteral("dn: uid=JSmith,ou=people,{suffix}\n") + person
           + QStringLiteral("uid: JSmith\ncn: John Smith\ngivenName: First\nsn: Smith\n\n")
           + (withDuplicate ? QStringLiteral("dn: uid=jsmith,ou=other,{suffix}\n") + person
                                  + QStringLiteral("uid: jsmith\ncn: Jane Smith\ngivenName: Second\nsn: Smith\n")
                            : QString());
}

DirectoryFieldMapping testMapping()
{
    DirectoryFieldMapping mapping = DirectoryFieldMapping::defaultMapping();
    // Replaces the attribute of the default mapping, so that the birthDate values of the test
    // entries are read.
    mapping.insert(UserPropertyKey::DateOfBirth, QStringLiteral("birthDate"));
    // slapd answers "street" for "streetAddress": the name it returns is mapped.
    mapping.insert(UserPropertyKey::PostalAddresses, QStringLiteral("street"));
    return mapping;
}

// Holds the options as plain fields with working defaults, so a test names only what it changes.
// Host, port and password have no useful default and come from the running slapd.
struct TestOptions {
    QString host;
    quint16 port = 0;
    QString adminPassword;
    // The whole tree, which takes in people under both ou=people and ou=other.
    QString baseDn = SlapdFixture::suffix();
    qint64 intervalMs = QuietIntervalMs;
    bool isUserSyncEnabled = true;
    QString userNameAttribute = QStringLiteral("uid");
    DirectoryFieldMapping mapping = testMapping();

    DirectoryServerOptions toOptions() const
    {
        return DirectoryServerOptions(true, HostPort(host, port), false, SlapdFixture::rootDn(), adminPassword, baseDn,
                                      userNameAttribute, isUserSyncEnabled, intervalMs, mapping);
    }
};

// The recorded events' type names, joined so that a failure prints them.
QString eventTypes(const engine_test::EventRecorder &recorder)
{
    QStringList types;
    for (const engine_test::RecordedEvent &event : recorder.events())
        types << event.type.name();
    // Stays empty when nothing was recorded; the tests compare with an empty string to show that a
    // pass wrote nothing.
    return types.join(QStringLiteral(", "));
}

} // namespace

// The synchronisation against a real slapd on loopback, over the real engine
// on a temporary SQLite file.
class DirectoryServerSynchronizerTest : public QObject {
    Q_OBJECT

private:
    // The log capture lasts for the whole class, while the four members below belong to one test
    // each. They are declared so that destruction in reverse order also takes the synchronizer
    // before the engine and the engine before slapd.
    std::unique_ptr<test_support::LogCapture> m_log;
    std::unique_ptr<SlapdFixture> m_slapd;
    std::unique_ptr<EngineFixture> m_fixture;
    std::unique_ptr<DirectoryServerSynchronizer> m_synchronizer;
    // An unusual text, so that finding it in the log can only mean that the password was written
    // there.
    const QString m_wrongPassword = QStringLiteral("not-the-password-4711");

    Engine *engine() const { return m_fixture->engine(); }
    UserEngine *users() const { return m_fixture->engine()->userEngine(); }
    // The result is null when no user has exactly this name; "JSmith" does not find "jsmith".
    User user(const QString &userName) const { return users()->findUserByUserName(userName); }

    // Points straight at slapd. Tests that need the relay put its host and port in place of these.
    TestOptions slapdOptions() const
    {
        TestOptions options;
        options.host = m_slapd->host();
        options.port = m_slapd->port();
        options.adminPassword = m_slapd->rootPassword();
        return options;
    }

    // A living synchronizer reacts within this call: right after it, with no turn of the event
    // loop, tests already see a pass running or stopped.
    void setOptions(const TestOptions &options)
    {
        engine()->serverPropertyEngine()->setDirectoryServerOptions(options.toOptions());
    }

    // Starts the synchronizer over the options and waits for its first pass
    // to end. A started pass starts the timer; the pass itself may begin and
    // end within one wait's turn of the event loop (a loaded test process
    // finds slapd's answers all waiting), so it is not watched running.
    bool startSynchronizer(const TestOptions &options, int minIntervalMs = TestMinIntervalMs)
    {
        // Stored before the synchronizer is made, as its first pass starts from the options it
        // finds.
        setOptions(options);
        m_synchronizer = std::make_unique<DirectoryServerSynchronizer>(engine(), nullptr, minIntervalMs);
        return QTest::qWaitFor([this] { return m_synchronizer->isTimerActive() && !m_synchronizer->isPassRunning(); },
                               WaitMs);
    }

    bool waitForPassEnd()
    {
        return QTest::qWaitFor([this] { return !m_synchronizer->isPassRunning(); }, WaitMs);
    }

    // One pass from start to end, however it ends.
    bool runPass()
    {
        // The pass must count as running when this call returns; otherwise the result is false at
        // once. A true result says only that the pass ended, so callers check users, events or log
        // lines for its success.
        m_synchronizer->synchronize();
        return m_synchronizer->isPassRunning() && waitForPassEnd();
    }

    // The kit's client, bound as the root DN; null when it cannot bind.
    std::unique_ptr<LdapClient> rootClient() const
    {
        std::unique_ptr<LdapClient> client(LdapClient::create(nullptr));
        // connect() and bind() return before they are done, and their outcome shows in the state.
        // The binding is asked for only once the state is Connected, and each of the two waits has
        // its own time limit.
        client->connect(m_slapd->host(), m_slapd->port(), false);
        if (!QTest::qWaitFor([&] { return client->state() == LdapClient::Connected; }, WaitMs))
            return nullptr;
        client->bind(SlapdFixture::rootDn(), m_slapd->rootPassword());
        if (!QTest::qWaitFor([&] { return client->state() == LdapClient::Bound; }, WaitMs))
            return nullptr;
        return client;
    }

    // The given names of the entries with that uid, in the order a search gives them.
    QStringList givenNamesInSearchOrder(const QString &uid) const
    {
        std::unique_ptr<LdapClient> client = rootClient();
        if (client == nullptr)
            return {};
        // slapd compares uid without regard to case, so the one name "jsmith" finds the entry
        // JSmith as well.
        LdapSearchResults *results = client->search(LdapSearchRequest(
            SlapdFixture::suffix(), LdapSearchRequest::WholeSubtree, LdapSearchRequest::DerefAlways, 0, 30, false,
            QSharedPointer<LdapSearchFilter>(new LdapSearchEqualityMatchFilter(QStringLiteral("uid"), uid)),
            {QStringLiteral("givenName")}));
        if (results == nullptr
            || !QTest::qWaitFor([&] { return results->state() != LdapSearchResults::InProgress; }, WaitMs))
            return {};
        QStringList names;
        // givenName is the only attribute asked for, so the first one of each entry is taken.
        for (const LdapSearchResultEntry &entry : results->entries())
            names << entry.attributes().value(0).values().toStringList();
        return names;
    }

    // One change made through the kit's client, bound as the root DN.
    bool changeDirectory(const std::function<LdapOperationResult *(LdapClient *)> &operation)
    {
        // Each change gets a client of its own, which lives until the result has been waited for
        // and is then closed. The function passed in runs before this one returns, so it may
        // capture its caller's variables by reference.
        std::unique_ptr<LdapClient> client = rootClient();
        if (client == nullptr)
            return false;
        LdapOperationResult *result = operation(client.get());
        // A finished operation may still carry an error from the server, so the result code is
        // checked besides the state. A null result or a wait that runs out also counts as failure.
        return result != nullptr
               && QTest::qWaitFor([&] { return result->state() != LdapOperationResult::InProgress; }, WaitMs)
               && result->state() == LdapOperationResult::Finished
               && result->result().code() == LdapResultCode::Success;
    }

    bool removeValue(const QString &uid, const QString &attribute, const LdapAttributeValue &value)
    {
        return changeDirectory([&](LdapClient *client) {
            // Naming the value deletes just that one, which works only for attributes whose values
            // slapd can compare.
            return client->modify(SlapdFixture::userDn(uid),
                                  {LdapModifyOption(LdapModifyOption::Delete, LdapAttribute(attribute, {value}))});
        });
    }

    bool deleteEntry(const QString &uid)
    {
        return changeDirectory([&](LdapClient *client) { return client->deleteEntry(SlapdFixture::userDn(uid)); });
    }

    QStringList userTexts() const
    {
        // A snapshot of all users to compare before and after a pass. The password hash is
        // appended so that a change to it shows as well.
        QStringList texts;
        for (const User &user : users()->selectAllUsers())
            texts << user.toString() + QLatin1Char(' ') + user.passwordHash();
        return texts;
    }

    // An account an administrator made, named like a directory entry.
    User createLocalAdmin(const QString &userName)
    {
        // Leaves the directory flag unset, which is how a pass tells this account from one it
        // created. The job title is there to be overwritten when the directory entry of the same
        // name has none.
        UserProperties properties;
        properties.setJobTitle(QStringLiteral("Local"));
        const User local(users()->nextUserId(), userName,
                         PasswordHash::make(User::passwordHashFromPassword(QStringLiteral("local secret")), 1000),
                         UserStatus::Active, true, properties, 1000, 1000);
        users()->createUser(local);
        return local;
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase leaves out every test of the class, so none of them runs into a
        // missing slapd.
        if (!SlapdFixture::isInstalled())
            QSKIP("slapd is not installed; scripts/bootstrap installs it");
        m_log = std::make_unique<test_support::LogCapture>();
    }

    void init()
    {
        m_slapd = std::make_unique<SlapdFixture>();
        // The choice hangs on the test's name, so renaming that function needs the same change
        // here. The entries are handed over before slapd starts.
        m_slapd->setUsersLdif(
            usersLdif(QTest::currentTestFunction() == QLatin1String("firstPassCreatesDirectoryUsers")));
        QVERIFY2(m_slapd->start(), qPrintable(m_slapd->errorString()));
        m_fixture = std::make_unique<EngineFixture>(engine_test::sqliteStorage);
        QVERIFY(m_fixture->open());
        // Clears what the setup logged; the tests count lines from here on.
        m_log->clear();
    }

    void cleanup()
    {
        // Goes first, because it works on the engine that is released below.
        m_synchronizer.reset();
        // Objects handed to deleteLater() are deleted now, while the engine still exists, instead
        // of at some later turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_fixture.reset();
        // No password reaches a log line, whatever the test did.
        for (const QString &secret : {m_slapd->rootPassword(), m_slapd->userPassword(), m_wrongPassword})
            QVERIFY2(!m_log->anyContains(secret), "a password reached the log");
        // Released last, since the check above still asks it for its passwords.
        m_slapd.reset();
    }

    void cleanupTestCase() { m_log.reset(); }

    void firstPassCreatesDirectoryUsers()
    {
        // Made before the first pass, so that the pass meets an existing account with the name of
        // a directory entry.
        const User local = createLocalAdmin(QStringLiteral("dave"));
        QVERIFY(startSynchronizer(slapdOptions()));
        // One pass binds once, with the root DN.
        QCOMPARE(linesAt(*m_log, QtDebugMsg, BindingSuccessLine + SlapdFixture::rootDn()), 1);

        // The profile that Alice's entry must give. Her date 19800131000000Z becomes 31 January
        // 1980, and her two telephoneNumber values become two numbers in the same order.
        UserProperties alice;
        alice.setFirstName(QStringLiteral("Alice"));
        alice.setLastName(QStringLiteral("Example"));
        alice.setJobTitle(QStringLiteral("Engineer"));
        alice.setJobDepartment(QStringLiteral("Research"));
        alice.setDateOfBirth(QDate(1980, 1, 31));
        alice.setPhoneNumbers({QStringLiteral("+1 555 0100"), QStringLiteral("+1 555 0101")});
        alice.setEmailAddress(QStringLiteral("alice@example.test"));
        alice.setPostalAddresses({QStringLiteral("1 Main Street")});
        alice.setIsUserFromDirectoryServer(true);
        const User stored = user(QStringLiteral("alice"));
        QCOMPARE(stored.properties().toString(), alice.toString());
        QCOMPARE(stored.status(), UserStatus(UserStatus::Active));
        QVERIFY(!stored.isAdmin());
        QCOMPARE(engine()->userPictureEngine()->findUserPictureByUserId(stored.userId()).imageData(), AlicePicture);
        QCOMPARE(linesAt(*m_log, QtInfoMsg, QStringLiteral("Creating User from Directory Server, userName: alice")), 1);

        // A stored form that nothing typed matches, the value itself included.
        const QStringList parts = stored.passwordHash().split(QLatin1Char('$'));
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts.first(), QStringLiteral("pbkdf2-sha256"));
        // Tries an empty password, a guess and the stored text itself; none may be accepted for a
        // user the pass created.
        for (const QString &candidate : {QString(), QStringLiteral("guess"), stored.passwordHash()})
            QVERIFY(!PasswordHash::verify(candidate, stored.passwordHash()));
        // Two users created in the same pass must not share one stored value.
        QVERIFY(stored.passwordHash() != user(QStringLiteral("bob")).passwordHash());

        // The three date readings; an entry without a picture has none.
        QCOMPARE(user(QStringLiteral("bob")).properties().dateOfBirth(), QDate(1980, 1, 31));
        // Bob's 1980-01-31 is read, Carol's 31/01/1980 is not. Her date stays invalid, but the
        // user and the picture are still created.
        QVERIFY(!user(QStringLiteral("carol")).properties().dateOfBirth().isValid());
        QVERIFY(engine()->userPictureEngine()->findUserPictureByUserId(user(QStringLiteral("bob")).userId()).isNull());
        QCOMPARE(
            engine()->userPictureEngine()->findUserPictureByUserId(user(QStringLiteral("carol")).userId()).imageData(),
            CarolPicture);

        // JSmith and jsmith: one user from the first entry, one warning.
        const QStringList givenNames = givenNamesInSearchOrder(QStringLiteral("jsmith"));
        // Makes sure that the search did find both entries; a failed search gives an empty list.
        QCOMPARE(givenNames.size(), 2);
        // The expected name is taken from a search of its own, because the order in which slapd
        // gives the two entries is not fixed. Whichever comes first, the user is stored as
        // "jsmith" in lower case.
        QCOMPARE(user(QStringLiteral("jsmith")).properties().firstName(), givenNames.first());
        QVERIFY(user(QStringLiteral("JSmith")).isNull());
        QCOMPARE(linesAt(*m_log, QtWarningMsg, DuplicateLine), 1);
        QVERIFY(m_log->anyContains(QStringLiteral("duplicate userName : jsmith")));
        // A non-ASCII name: the validation warning and no user.
        QCOMPARE(linesAt(*m_log, QtWarningMsg, ValidationLine), 1);
        QVERIFY(m_log->anyContains(QString::fromUtf8("userName: j\xC3\xB6rg")));

        // The local account takes the profile, keeps its password and flag.
        const User dave = user(QStringLiteral("dave"));
        QCOMPARE(dave.passwordHash(), local.passwordHash());
        QVERIFY(dave.isAdmin());
        QVERIFY(!dave.properties().isUserFromDirectoryServer());
        QCOMPARE(dave.properties().firstName(), QStringLiteral("Dave"));
        // The entry has no title, so the pass clears the title "Local" that the account was
        // created with.
        QCOMPARE(dave.properties().jobTitle(), QString());

        QStringList names;
        for (const User &each : users()->selectAllUsers())
            names << each.userName();
        names.sort();
        // Neither the second jsmith nor the name with the umlaut adds a user, and the entry for
        // dave joins the local account instead of making another.
        QCOMPARE(names, QStringList({"alice", "bob", "carol", "dave", "jsmith"}));
    }

    // As the directory login uses it: one entry, the stored value it hands over.
    void oneEntryOnItsOwn()
    {
        TestOptions options = slapdOptions();
        // givenName now feeds two properties, the first name and the nickname.
        options.mapping.insert(UserPropertyKey::Nickname, QStringLiteral("givenName"));
        setOptions(options);
        // The user name attribute comes first and the mapped ones follow. givenName is listed
        // twice, as a repeated attribute is not merged.
        QCOMPARE(DirectoryServerUserSynchronizerUtil::ldapAttributeNames(engine()),
                 QStringList({"uid", "givenName", "initials", "sn", "givenName", "birthDate", "title", "department",
                              "telephoneNumber", "mail", "street", "thumbnailPhoto"}));

        // Built by hand to cover three forms: a name in upper case, an attribute that is present
        // without a value, and a plain one.
        const QList<LdapAttribute> entry {LdapAttribute(QStringLiteral("GIVENNAME"), {QStringLiteral("Eve")}),
                                          LdapAttribute(QStringLiteral("mail"), LdapAttributeValues()),
                                          LdapAttribute(QStringLiteral("sn"), {QStringLiteral("Doe")})};
        const QString first = PasswordHash::makeUnmatchable();
        DirectoryServerUserSynchronizerUtil util(engine(), QStringLiteral("eve"), first, entry);
        QCOMPARE(util.ldapAttribute(QStringLiteral("givenName")).values().toStringList(), QStringList({"Eve"}));
        // An attribute that the entry lacks comes back as null.
        QVERIFY(util.ldapAttribute(QStringLiteral("cn")).isNull());
        QVERIFY(util.sync());
        UserProperties expected;
        expected.setFirstName(QStringLiteral("Eve"));
        expected.setNickname(QStringLiteral("Eve"));
        expected.setLastName(QStringLiteral("Doe"));
        // The mail attribute without values gives a list with one empty address, not an empty
        // list.
        expected.setEmailAddresses({QString()});
        expected.setIsUserFromDirectoryServer(true);
        QCOMPARE(user(QStringLiteral("eve")).properties().toString(), expected.toString());
        QCOMPARE(user(QStringLiteral("eve")).passwordHash(), first);

        // A new stored value is written; the same entry again writes nothing.
        const QString second = PasswordHash::make(User::passwordHashFromPassword(QStringLiteral("typed")), 1000);
        m_fixture->recorder().clear();
        // The first of these two calls stores the new password value and the second finds nothing
        // to change, so exactly one update event is recorded.
        QVERIFY(DirectoryServerUserSynchronizerUtil(engine(), QStringLiteral("eve"), second, entry).sync());
        QVERIFY(DirectoryServerUserSynchronizerUtil(engine(), QStringLiteral("eve"), second, entry).sync());
        QCOMPARE(eventTypes(m_fixture->recorder()), QStringLiteral("UserUpdatedEngineEvent"));
        QCOMPARE(user(QStringLiteral("eve")).passwordHash(), second);

        // The space makes the name invalid: sync() returns false and no user is created.
        QVERIFY(!DirectoryServerUserSynchronizerUtil(engine(), QStringLiteral("eve doe"), first, entry).sync());
        QVERIFY(user(QStringLiteral("eve doe")).isNull());
    }

    // slapd gives an element of 65536 octets or more three length octets:
    // a picture of 200 KB reaches the user intact, and the pass the others.
    void largePictureIsSynchronisedIntact()
    {
        // The first pass ends before the large entry is added, so the pass run below is the one
        // that carries it.
        QVERIFY(startSynchronizer(slapdOptions()));
        // 8 + 200 * 1024 = 204808 octets, well past the 65536 from which three length octets are
        // needed. The added part is uninitialised until the loop fills it.
        QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200 * 1024, Qt::Uninitialized);
        // Starts after the 8 header bytes. i * 131 alone would repeat every 256 bytes; adding i /
        // 997 shifts the pattern as it goes on, so a lost or moved block does not go unnoticed.
        for (int i = 8; i < picture.size(); ++i)
            picture[i] = char((i * 131 + i / 997) & 0xff);
        QVERIFY(changeDirectory([&](LdapClient *client) {
            return client->add(SlapdFixture::userDn(QStringLiteral("pat")),
                               {LdapAttribute(QStringLiteral("objectClass"),
                                              {QStringLiteral("inetOrgPerson"), QStringLiteral("tolvarTestPerson")}),
                                LdapAttribute(QStringLiteral("uid"), {QStringLiteral("pat")}),
                                LdapAttribute(QStringLiteral("cn"), {QStringLiteral("Pat Example")}),
                                LdapAttribute(QStringLiteral("sn"), {QStringLiteral("Example")}),
                                LdapAttribute(QStringLiteral("thumbnailPhoto"), {LdapAttributeValue(picture)})});
        }));
        m_log->clear();
        QVERIFY(runPass());
        QCOMPARE(m_log->matching(QStringLiteral("Malformed LDAP message header")).size(), 0);
        const User pat = user(QStringLiteral("pat"));
        QVERIFY(!pat.isNull());
        QCOMPARE(engine()->userPictureEngine()->findUserPictureByUserId(pat.userId()).imageData(), picture);
        // The five users of the first pass and pat.
        QCOMPARE(users()->selectAllUsers().size(), 6);
    }

    void serverRunsOneSynchronizer()
    {
        // The options must be in the engine before the server is made, as the first pass follows
        // its construction.
        setOptions(slapdOptions());
        auto server =
            std::make_unique<TolvarServer>(HostPort(QStringLiteral("127.0.0.1"), 0), false, engine(), nullptr);
        // Looks at direct children only: the synchronizer belongs to the server and goes with it.
        QCOMPARE(server->findChildren<DirectoryServerSynchronizer *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
        // Its first pass follows the construction.
        QVERIFY(QTest::qWaitFor([this] { return users()->selectAllUsers().size() == 5; }, WaitMs));
        // A second synchronizer, or a second pass, would have bound again.
        QCOMPARE(linesAt(*m_log, QtDebugMsg, BindingSuccessLine), 1);
        server.reset();
        // Completes deletions that the server's end put off, while the engine is still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void timerInterval_data()
    {
        // A row gives the floor, the interval in the options and the interval the timer must run
        // with.
        QTest::addColumn<int>("minIntervalMs");
        QTest::addColumn<qint64>("intervalMs");
        QTest::addColumn<int>("expectedMs");
        // 100 ms is raised to the floor of 300 ms.
        QTest::newRow("below the floor") << TestMinIntervalMs << qint64(100) << TestMinIntervalMs;
        QTest::newRow("above the floor") << TestMinIntervalMs << qint64(1000) << 1000;
        // 2^40 ms does not fit the timer's int, so the interval is capped at the largest int
        // instead of being cut to its low bits.
        QTest::newRow("beyond 32 bits") << TestMinIntervalMs << (qint64(1) << 40) << std::numeric_limits<int>::max();
        // With the floor used outside these tests, 10000 ms is raised to 30000 ms.
        QTest::newRow("default floor") << DirectoryServerSynchronizer::DefaultMinUserSyncIntervalMs << qint64(10000)
                                       << 30000;
    }

    void timerInterval()
    {
        QFETCH(int, minIntervalMs);
        QFETCH(qint64, intervalMs);
        QFETCH(int, expectedMs);
        TestOptions options = slapdOptions();
        options.intervalMs = intervalMs;
        // The timer runs from the start of the first pass, so its interval can be read once this
        // returns.
        QVERIFY(startSynchronizer(options, minIntervalMs));
        QVERIFY(m_synchronizer->isTimerActive());
        QCOMPARE(m_synchronizer->timerIntervalMs(), expectedMs);
    }

    void attributeNamesIgnoreCase()
    {
        QVERIFY(startSynchronizer(slapdOptions()));
        // Taken after the first pass, which created the five users that the second one must leave
        // alone.
        const QStringList before = userTexts();
        QCOMPARE(before.size(), 5);

        TestOptions shouted = slapdOptions();
        // Both the user name attribute and a mapped one are written in upper case, while the
        // entries hold them as uid and givenName.
        shouted.userNameAttribute = QStringLiteral("UID");
        shouted.mapping.insert(UserPropertyKey::FirstName, QStringLiteral("GIVENNAME"));
        setOptions(shouted);
        // Cleared only now, so that nothing recorded while the options were stored is counted. The
        // new pass has had no turn of the event loop yet, so no result of it is lost.
        m_fixture->recorder().clear();
        // The change started a pass at once.
        QVERIFY(m_synchronizer->isPassRunning());
        QVERIFY(waitForPassEnd());
        // One binding from the first pass and one from the pass that the new options started.
        QCOMPARE(linesAt(*m_log, QtDebugMsg, BindingSuccessLine), 2);
        // Same names, same profiles, nobody suspended: nothing written.
        QCOMPARE(eventTypes(m_fixture->recorder()), QString());
        QCOMPARE(userTexts(), before);
        QCOMPARE(linesAt(*m_log, QtInfoMsg, SuspendingLine), 0);
    }

    void changesReachTheNextPass()
    {
        QVERIFY(startSynchronizer(slapdOptions()));
        const qint64 aliceId = user(QStringLiteral("alice")).userId();
        // Alice as she is now, less the title that is removed below.
        UserProperties expected = user(QStringLiteral("alice")).properties();
        expected.setJobTitle(QString());

        // Unchanged entries write nothing.
        m_fixture->recorder().clear();
        // A second pass over the same directory must record no event at all.
        QVERIFY(runPass());
        QCOMPARE(eventTypes(m_fixture->recorder()), QString());

        QVERIFY(removeValue(QStringLiteral("alice"), QStringLiteral("title"), QStringLiteral("Engineer")));
        // The picture's syntax has no equality rule, so no value of it can be
        // named: the entry comes back without it.
        QVERIFY(deleteEntry(QStringLiteral("alice")));
        // No pass runs between the deletion and this addition, since the timer waits 600000 ms.
        // The next pass therefore meets a changed entry, not a vanished user. Title and picture
        // are left out, and the other values are as before.
        QVERIFY(changeDirectory([](LdapClient *client) {
            return client->add(SlapdFixture::userDn(QStringLiteral("alice")),
                               {LdapAttribute(QStringLiteral("objectClass"),
                                              {QStringLiteral("inetOrgPerson"), QStringLiteral("tolvarTestPerson")}),
                                LdapAttribute(QStringLiteral("uid"), {QStringLiteral("alice")}),
                                LdapAttribute(QStringLiteral("cn"), {QStringLiteral("Alice Example")}),
                                LdapAttribute(QStringLiteral("givenName"), {QStringLiteral("Alice")}),
                                LdapAttribute(QStringLiteral("sn"), {QStringLiteral("Example")}),
                                LdapAttribute(QStringLiteral("mail"), {QStringLiteral("alice@example.test")}),
                                LdapAttribute(QStringLiteral("department"), {QStringLiteral("Research")}),
                                LdapAttribute(QStringLiteral("birthDate"), {QStringLiteral("19800131000000Z")}),
                                LdapAttribute(QStringLiteral("telephoneNumber"),
                                              {QStringLiteral("+1 555 0100"), QStringLiteral("+1 555 0101")}),
                                LdapAttribute(QStringLiteral("street"), {QStringLiteral("1 Main Street")})});
        }));
        QVERIFY(runPass());
        // The order is part of the check: first the profile without its title, then the removed
        // picture.
        QCOMPARE(eventTypes(m_fixture->recorder()),
                 QStringLiteral("UserUpdatedEngineEvent, UserPictureDeletedEngineEvent"));
        QCOMPARE(user(QStringLiteral("alice")).properties().toString(), expected.toString());
        QVERIFY(engine()->userPictureEngine()->findUserPictureByUserId(aliceId).isNull());
    }

    void vanishedUsersAreSuspendedOnce()
    {
        // A local administrator with the name of a directory entry; the test deletes that entry
        // together with Bob's.
        createLocalAdmin(QStringLiteral("dave"));
        QVERIFY(startSynchronizer(slapdOptions()));
        // Bob as the first pass created him, to compare with after the suspension.
        const User bob = user(QStringLiteral("bob"));
        QVERIFY(deleteEntry(QStringLiteral("bob")));
        QVERIFY(deleteEntry(QStringLiteral("dave")));

        m_fixture->recorder().clear();
        QVERIFY(runPass());
        // A single event, for Bob. Dave's entry is gone too, but his account is left as it is.
        QCOMPARE(eventTypes(m_fixture->recorder()), QStringLiteral("UserUpdatedEngineEvent"));
        // Suspending also takes the directory flag away; the rest of the profile and the stored
        // password value stay.
        UserProperties expected = bob.properties();
        expected.setIsUserFromDirectoryServer(false);
        const User suspended = user(QStringLiteral("bob"));
        QCOMPARE(suspended.status(), UserStatus(UserStatus::Suspended));
        QCOMPARE(suspended.properties().toString(), expected.toString());
        QCOMPARE(suspended.passwordHash(), bob.passwordHash());
        QCOMPARE(linesAt(*m_log, QtInfoMsg, SuspendingLine + QStringLiteral("bob")), 1);
        // The administrator's account is no directory user.
        QCOMPARE(user(QStringLiteral("dave")).status(), UserStatus(UserStatus::Active));
        QVERIFY(user(QStringLiteral("dave")).isAdmin());

        m_fixture->recorder().clear();
        // Bob is already suspended and no longer marked as a directory user, so a further pass
        // writes nothing about him.
        QVERIFY(runPass());
        QCOMPARE(eventTypes(m_fixture->recorder()), QString());

        // Back in the directory: updated from the entry, still suspended.
        QVERIFY(changeDirectory([](LdapClient *client) {
            // The new entry has a given name that the old one lacked, which shows whether the
            // profile is taken over.
            return client->add(SlapdFixture::userDn(QStringLiteral("bob")),
                               {LdapAttribute(QStringLiteral("objectClass"), {QStringLiteral("inetOrgPerson")}),
                                LdapAttribute(QStringLiteral("uid"), {QStringLiteral("bob")}),
                                LdapAttribute(QStringLiteral("cn"), {QStringLiteral("Bob Example")}),
                                LdapAttribute(QStringLiteral("sn"), {QStringLiteral("Example")}),
                                LdapAttribute(QStringLiteral("givenName"), {QStringLiteral("Robert")})});
        }));
        QVERIFY(runPass());
        const User back = user(QStringLiteral("bob"));
        // The return of the entry updates the profile, but neither lifts the suspension nor
        // restores the directory flag.
        QCOMPARE(back.status(), UserStatus(UserStatus::Suspended));
        QCOMPARE(back.properties().firstName(), QStringLiteral("Robert"));
        QVERIFY(!back.properties().isUserFromDirectoryServer());
        // One line over all the passes of this test: the suspension is not repeated.
        QCOMPARE(linesAt(*m_log, QtInfoMsg, SuspendingLine), 1);
    }

    void failedPassesChangeNothing_data()
    {
        // The first column picks the branch of the test below; the second is the log text that
        // must appear for each failed pass.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("line");
        QTest::newRow("unknown base DN") << "base" << SearchFailureLine;
        QTest::newRow("wrong admin password") << "password" << BindingFailureLine;
        QTest::newRow("slapd stopped") << "stopped" << CommunicationFailureLine;
        // With the traffic held no answer to the binding comes, so the line written at its start
        // is the one to look for.
        QTest::newRow("relay holds traffic") << "hold" << BindingLine;
        QTest::newRow("relay closes after the search request") << "close" << CommunicationFailureLine;
    }

    void failedPassesChangeNothing()
    {
        QFETCH(QString, failure);
        QFETCH(QString, line);
        QVERIFY(startSynchronizer(slapdOptions()));
        // What a successful pass would write: a change and a suspension.
        QVERIFY(removeValue(QStringLiteral("alice"), QStringLiteral("title"), QStringLiteral("Engineer")));
        // Both changes are made after the first pass, and its quiet interval keeps them from being
        // picked up before the options change.
        QVERIFY(deleteEntry(QStringLiteral("bob")));
        // The users as the first pass left them, with Alice's title and an active Bob. They must
        // still be so after the failures.
        const QStringList before = userTexts();

        // Made for every row, but only "hold" and "close" send the traffic through it.
        LoopbackRelay relay(m_slapd->host(), m_slapd->port());
        QVERIFY(relay.listen());
        TestOptions options = slapdOptions();
        // The short interval lets the timer bring the second pass within the wait.
        options.intervalMs = TestMinIntervalMs;
        if (failure == QLatin1String("base")) {
            options.baseDn = QStringLiteral("ou=nowhere,") + SlapdFixture::suffix();
        } else if (failure == QLatin1String("password")) {
            options.adminPassword = m_wrongPassword;
        } else if (failure == QLatin1String("stopped")) {
            m_slapd->stop();
        } else {
            options.host = relay.host();
            options.port = relay.port();
            // In "hold" the relay takes the connection but passes nothing on.
            relay.setHolding(failure == QLatin1String("hold"));
            // The picture's attribute name is part of the search request, so the relay closes
            // after a binding that succeeded, in the middle of the pass.
            if (failure == QLatin1String("close"))
                relay.setCloseWhen([](const QByteArray &sent) { return sent.contains("thumbnailPhoto"); });
        }
        // Has to come before the options are set, because setting them starts a pass at once and
        // its lines are the ones counted.
        m_log->clear();
        setOptions(options);
        m_fixture->recorder().clear();
        // Two passes fail; the timer went on after the first.
        QVERIFY(QTest::qWaitFor([&] { return m_log->matching(line).size() >= 2; }, WaitMs));
        // Two accepted connections show that a pass without an answer does not keep the timer from
        // starting the next one.
        if (failure == QLatin1String("hold"))
            QVERIFY(relay.acceptedConnectionCount() >= 2);
        // Neither a failed binding nor a broken search may be taken for an empty directory, which
        // would suspend every user that came from it.
        QCOMPARE(eventTypes(m_fixture->recorder()), QString());
        QCOMPARE(userTexts(), before);
        QCOMPARE(linesAt(*m_log, QtInfoMsg, SuspendingLine), 0);
        // Released here and not in cleanup(), as the relay it may still be connected to ends with
        // this function.
        m_synchronizer.reset();
    }

    void switchingAndChangingOptions()
    {
        LoopbackRelay relay(m_slapd->host(), m_slapd->port());
        QVERIFY(relay.listen());
        // Holding the traffic keeps a pass running for as long as the test needs it.
        relay.setHolding(true);
        TestOptions held = slapdOptions();
        held.host = relay.host();
        held.port = relay.port();
        setOptions(held);
        // Not made through startSynchronizer(), which waits for a pass to end; this one cannot end
        // while it is held.
        m_synchronizer = std::make_unique<DirectoryServerSynchronizer>(engine(), nullptr, TestMinIntervalMs);
        // The connection arrives through the event loop, so the test waits until the relay has it
        // before switching anything.
        QVERIFY(QTest::qWaitFor([&] { return relay.openConnectionCount() == 1; }, WaitMs));
        QVERIFY(m_synchronizer->isPassRunning());

        // Off: the timer stops and the held pass goes with its connection.
        TestOptions off = held;
        off.isUserSyncEnabled = false;
        setOptions(off);
        // Checked without a wait: the pass and the timer are stopped by the time the options are
        // stored. The relay sees the closed connection only later, so that is waited for.
        QVERIFY(!m_synchronizer->isPassRunning());
        QVERIFY(!m_synchronizer->isTimerActive());
        QVERIFY(QTest::qWaitFor([&] { return relay.openConnectionCount() == 0; }, WaitMs));

        // On: a pass at once.
        setOptions(held);
        // Switching on does not wait for the interval; the pass and the timer run when the call
        // returns.
        QVERIFY(m_synchronizer->isPassRunning());
        QVERIFY(m_synchronizer->isTimerActive());
        QVERIFY(QTest::qWaitFor([&] { return relay.openConnectionCount() == 1; }, WaitMs));

        // New options during a pass: that pass ends, one with the new options runs.
        setOptions(slapdOptions());
        // The held pass would not have ended by itself, so the relay's closed connection shows
        // that it was given up.
        QVERIFY(QTest::qWaitFor([&] { return relay.openConnectionCount() == 0; }, WaitMs));
        QVERIFY(waitForPassEnd());
        // Two connections came through the relay, one for each held pass; the last pass went
        // straight to slapd.
        QCOMPARE(relay.acceptedConnectionCount(), 2);
        // The last pass ran to its end with the new options and created the users that the held
        // ones could not.
        QCOMPARE(users()->selectAllUsers().size(), 5);
    }

    void sessionBindsWithUsersOwnDn_data()
    {
        QTest::addColumn<int>("password"); // 0 right, 1 wrong, 2 empty
        // The client states are held as int, which a test data column can carry without
        // registering the enum.
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("line");
        QTest::newRow("right password") << 0 << int(LdapClient::Bound) << BindingSuccessLine;
        QTest::newRow("wrong password") << 1 << int(LdapClient::BindFailed) << BindingFailureLine;
        // In LDAP a simple bind with a name and an empty password can succeed without proving
        // anything, so it must fail here without asking the server.
        QTest::newRow("empty password") << 2 << int(LdapClient::BindFailed) << BindingFailureLine;
    }

    void sessionBindsWithUsersOwnDn()
    {
        QFETCH(int, password);
        QFETCH(int, expected);
        QFETCH(QString, line);
        LoopbackRelay relay(m_slapd->host(), m_slapd->port());
        QVERIFY(relay.listen());
        TestOptions options = slapdOptions();
        // The session goes through the relay so that the bytes it sends can be counted.
        options.host = relay.host();
        options.port = relay.port();
        // With synchronisation off, and no synchronizer made here, the traffic on the relay is the
        // session's alone.
        options.isUserSyncEnabled = false;
        setOptions(options);

        const QString dn = SlapdFixture::userDn(QStringLiteral("alice"));
        const QString secret = password == 0 ? m_slapd->userPassword() : password == 1 ? m_wrongPassword : QString();
        // Connecting and binding start with the construction; the test only waits for the final
        // state.
        auto session = std::make_unique<DirectoryServerSession>(engine(), dn, secret);
        QVERIFY(QTest::qWaitFor([&] { return session->ldapClient()->state() == expected; }, WaitMs));
        // The start of the binding is logged once in every row, also when the empty password keeps
        // it from being sent.
        QCOMPARE(linesAt(*m_log, QtDebugMsg, BindingLine + dn), 1);
        QCOMPARE(m_log->matching(line + dn).size(), 1);
        // Once the relay saw the connection close, it has seen all it carried.
        session.reset();
        QVERIFY(QTest::qWaitFor([&] { return relay.openConnectionCount() == 0; }, WaitMs));
        // Works both ways: with the empty password not one byte may have left the client, and with
        // the other two some must have.
        QCOMPARE(relay.clientByteCount() == 0, password == 2);
    }
};

TOLVAR_TEST_CLASS(DirectoryServerSynchronizerTest)

#include "tst_directory_server_synchronizer.moc"
