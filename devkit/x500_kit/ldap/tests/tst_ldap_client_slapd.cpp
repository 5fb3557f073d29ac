/*
 * Checks the LDAP client against a running slapd, from connecting and binding to searches, updates
 * and message ids of different widths. initTestCase starts one server that the whole class shares
 * and then begins to capture the log; newClient and boundClient open a separate connection for the
 * test that calls them. Requests return their result objects at once and the answers come in
 * through the event loop, so tests can look at ids and initial states before they wait. Changes to
 * the directory outlast a test, so the entry that operations adds is removed by its last step.
 * After each row cleanup searches the log for passwords and empties it, which lets tests count log
 * lines from zero.
 */
#include "ldap/impl/ldap_client_impl.h"
#include "ldap/impl/ldap_message.h"
#include "ldap/impl/ldap_message_envelope.h"
#include "ldap/impl/ldap_results_impl.h"
#include "ldap/ldap_client.h"
#include "ldap_test_util.h"
#include "test_support/log_capture.h"
#include "test_support/slapd_fixture.h"
#include "test_support/test_ca.h"
#include "test_support/test_registry.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <memory>

using ldap_impl::LDAPClientImpl;
using ldap_impl::LDAPMessage;
using test_support::SlapdFixture;
using namespace ldap_test;

// The filter column of searches_data keeps this type in a QVariant, for which it is declared as a
// meta type.
Q_DECLARE_METATYPE(QSharedPointer<LdapSearchFilter>)

// The client against a real slapd on loopback, plain and over LDAPS.
class TestLdapClientSlapd : public QObject {
    Q_OBJECT

private:
    // Started once in initTestCase and kept until cleanupTestCase, so its data carries over from
    // one test to the next.
    std::unique_ptr<SlapdFixture> m_slapd;
    // Records from the end of initTestCase on. Since cleanup empties it, the line counts in the
    // tests concern a single row.
    std::unique_ptr<test_support::LogCapture> m_log;
    // Unusual enough that a hit in a log line cannot be chance.
    QString m_wrongPassword = QStringLiteral("not-the-password-4711");

    // connect() merely starts the attempt, so the client comes back still Disconnected, and a
    // caller can attach spies before anything happens.
    std::unique_ptr<LDAPClientImpl> newClient(bool tls)
    {
        std::unique_ptr<LDAPClientImpl> client(static_cast<LDAPClientImpl *>(LdapClient::create(nullptr)));
        client->connect(m_slapd->host(), tls ? m_slapd->tlsPort() : m_slapd->port(), tls);
        return client;
    }

    // Returns null when connecting or binding fails, so callers check the pointer before they use
    // it. On success the bind has used id 1 and the next request gets id 2.
    std::unique_ptr<LDAPClientImpl> boundClient(bool tls = false)
    {
        std::unique_ptr<LDAPClientImpl> client = newClient(tls);
        if (!waitForState(client.get(), LdapClient::Connected))
            return nullptr;
        client->bind(SlapdFixture::rootDn(), m_slapd->rootPassword());
        if (!waitForState(client.get(), LdapClient::Bound))
            return nullptr;
        return client;
    }

    // The result code of every search's SearchResultDone, by message id.
    static QMap<int, int> *watchSearchDone(LDAPClientImpl *client, QObject *context)
    {
        // The map belongs to context, not to the client: it is deleted when context is destroyed,
        // and the returned pointer is invalid from then on. context also guards the message
        // connection, so the lambda does not write to a deleted map.
        auto *codes = new QMap<int, int>;
        QObject::connect(client, &LDAPClientImpl::newLDAPMessage, context, [codes](const LDAPMessage &message) {
            // The operation is checked before the cast because static_cast does not test whether
            // the message is a result response. A second done message with the same id would
            // replace the first code.
            if (message.protocolOp() == LDAPMessage::SearchResultDone)
                codes->insert(
                    message.messageId(),
                    int(static_cast<const ldap_impl::LDAPMessageResultResponse &>(message).result().code().value()));
        });
        QObject::connect(context, &QObject::destroyed, [codes] { delete codes; });
        return codes;
    }

    // The text of alice's entry with uid, mail and department, so it fits searches that ask for
    // just these three. The tests that use it rely on the others leaving alice unchanged.
    QString aliceText() const
    {
        return QStringLiteral("LdapSearchResultEntry[objectName=%1, attributes=(LdapAttribute[name=uid, "
                              "values=(alice)], LdapAttribute[name=mail, values=(alice@example.test)], "
                              "LdapAttribute[name=department, values=(Research)])]")
            .arg(SlapdFixture::userDn(QStringLiteral("alice")));
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the test functions of the whole class, so none of them
        // meets a null m_slapd or m_log.
        if (!SlapdFixture::isInstalled())
            QSKIP("slapd is not installed; scripts/bootstrap installs it");
        QVERIFY2(test_support::TestCa::instance().isValid(),
                 qPrintable(test_support::TestCa::instance().errorString()));
        // The clients take their trusted certificates from the default configuration, so the test
        // CA has to be in it before the first LDAPS connection.
        test_support::TestCa::instance().trustInDefaultConfiguration();
        m_slapd = std::make_unique<SlapdFixture>();
        QVERIFY2(m_slapd->start(), qPrintable(m_slapd->errorString()));
        // Comes last, so that lines logged while slapd starts do not count in the first test.
        m_log = std::make_unique<test_support::LogCapture>();
    }

    // Runs after each data row, not just once per test function, so a leaked password is reported
    // with the row that caused it.
    void cleanup()
    {
        // No password reaches a log line, whatever the row did.
        for (const QString &secret : {m_slapd->rootPassword(), m_slapd->userPassword(), m_wrongPassword})
            QVERIFY2(!m_log->anyContains(secret), "a password reached the log");
        m_log->clear();
    }

    void cleanupTestCase()
    {
        // Also runs after a skip in initTestCase, when both pointers are still null; reset()
        // accepts that.
        m_log.reset();
        m_slapd.reset();
    }

    void connectAndBind_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<int>("password"); // 0 right, 1 wrong, 2 empty
        QTest::addColumn<bool>("user"); // a directory user, else the root DN
        QTest::addColumn<LdapClient::State>("expected");
        QTest::newRow("plain, right password") << false << 0 << false << LdapClient::Bound;
        QTest::newRow("ldaps, right password") << true << 0 << false << LdapClient::Bound;
        QTest::newRow("ldaps, user's password") << true << 0 << true << LdapClient::Bound;
        QTest::newRow("plain, wrong password") << false << 1 << false << LdapClient::BindFailed;
        QTest::newRow("ldaps, user, wrong password") << true << 1 << true << LdapClient::BindFailed;
        // In LDAP a simple bind with a name and an empty password counts as unauthenticated, and a
        // server may answer it with success. The refusal therefore has to come from the client
        // itself.
        QTest::newRow("plain, empty password") << false << 2 << true << LdapClient::BindFailed;
    }

    void connectAndBind()
    {
        QFETCH(bool, tls);
        QFETCH(int, password);
        QFETCH(bool, user);
        QFETCH(LdapClient::State, expected);
        std::unique_ptr<LDAPClientImpl> client = newClient(tls);
        // The event loop has not run since connect(), so the state cannot have moved yet.
        QCOMPARE(client->state(), LdapClient::Disconnected);
        QVERIFY(waitForState(client.get(), LdapClient::Connected));
        // The wording depends on the kind of connection, so a plain connection cannot pass for an
        // encrypted one.
        QCOMPARE(m_log
                     ->matching(tls ? QStringLiteral("Encrypted connection: 127.0.0.1:")
                                    : QStringLiteral("Connected to: 127.0.0.1:"))
                     .size(),
                 1);
        // Binding twice in Connected is allowed; binding in the wrong state is not.
        QSignalSpy changes(client.get(), &LdapClient::stateChanged);
        const QString right = user ? m_slapd->userPassword() : m_slapd->rootPassword();
        // The null QString of the third case reaches bind() as an empty password.
        const QString secret = password == 0 ? right : password == 1 ? m_wrongPassword : QString();
        client->bind(user ? SlapdFixture::userDn(QStringLiteral("alice")) : SlapdFixture::rootDn(), secret);
        if (password == 2) {
            // Refused at once: nothing written, no id taken, one signal.
            QCOMPARE(client->socket()->bytesToWrite(), 0);
            // The counter would stand at 2 if the refused bind had taken an id, as it does further
            // down after a bind that was sent.
            QCOMPARE(client->nextMessageId(), 1);
            QCOMPARE(client->state(), LdapClient::BindFailed);
            QCOMPARE(changes.count(), 1);
            return;
        }
        QVERIFY(waitForState(client.get(), expected));
        // The spy was made once the client was Connected, so the single change is the outcome of
        // the bind.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(client->nextMessageId(), 2);
        if (expected == LdapClient::BindFailed) {
            const auto lines = m_log->matching(QStringLiteral("LDAP bind error, result: "));
            QCOMPARE(lines.size(), 1);
            QCOMPARE(lines.first().type, QtDebugMsg);
            // Only the start is compared, because the DN and the diagnostic text that follow the
            // code come from slapd.
            QVERIFY2(lines.first().message.startsWith(
                         QStringLiteral("LDAP bind error, result: m_code=InvalidCredentials (49)")),
                     qPrintable(lines.first().message));
            // A search needs a bound client. After a failed bind it returns null, just as it does
            // after the unbind below.
            QVERIFY(!client->search(subtreeSearch(SlapdFixture::suffix(), present(QStringLiteral("uid")), {})));
        } else {
            // Unbind returns to Connected; the directory may then close.
            client->unbind();
            QCOMPARE(client->state(), LdapClient::Connected);
            QVERIFY(!client->search(subtreeSearch(SlapdFixture::suffix(), present(QStringLiteral("uid")), {})));
        }
    }

    void wellKnownPortWarnings_data()
    {
        QTest::addColumn<quint16>("port");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("warning");
        QTest::newRow("389 with TLS")
            << quint16(389) << true
            << QStringLiteral("You set LDAP port 389 AND using SSL, double check that you NEED SSL for this port.");
        QTest::newRow("636 without TLS")
            << quint16(636) << false
            << QStringLiteral(
                   "You set LDAP port 636 AND NOT using SSL, double check that you DON'T NEED SSL for this port.");
        // Port 0 selects the port of the running slapd, and an empty text means that no warning
        // may appear.
        QTest::newRow("slapd's own port") << quint16(0) << false << QString();
    }

    void wellKnownPortWarnings()
    {
        QFETCH(quint16, port);
        QFETCH(bool, tls);
        QFETCH(QString, warning);
        std::unique_ptr<LdapClient> client(LdapClient::create(nullptr));
        client->connect(QStringLiteral("127.0.0.1"), port == 0 ? m_slapd->port() : port, tls);
        // The warning is written inside connect(), so it can be counted before the event loop
        // runs.
        const auto lines = m_log->matching(QStringLiteral("You set LDAP port"));
        QCOMPARE(lines.size(), warning.isEmpty() ? 0 : 1);
        if (!warning.isEmpty()) {
            QCOMPARE(lines.first().message, warning);
            QCOMPARE(lines.first().type, QtWarningMsg);
        }
        // The attempt goes ahead: it ends somewhere, and a second connect
        // meanwhile does nothing.
        client->connect(QStringLiteral("127.0.0.1"), m_slapd->port(), false);
        // What listens on 389 or 636 depends on the machine, so those rows accept any state other
        // than Disconnected. Only the row with slapd's own port can demand Connected.
        QVERIFY(QTest::qWaitFor([&] { return client->state() != LdapClient::Disconnected; }, WaitMs));
        if (port == 0)
            QCOMPARE(client->state(), LdapClient::Connected);
    }

    void searches_data()
    {
        QTest::addColumn<QString>("baseDn");
        QTest::addColumn<QSharedPointer<LdapSearchFilter>>("filter");
        QTest::addColumn<LdapSearchResults::State>("state");
        // The result code in the done message that ends the search: 0 for success, even with no
        // entries, and 32 when the base DN does not exist.
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("entries");
        const QString alice = aliceText();
        QTest::newRow("equality") << SlapdFixture::suffix() << equality(QStringLiteral("uid"), QStringLiteral("alice"))
                                  << LdapSearchResults::Finished << 0 << QStringList {alice};
        // The filter says research while the stored value is Research. The match ignores case, and
        // the entry comes back as it is stored.
        QTest::newRow("equality, case ignored")
            << SlapdFixture::peopleDn() << equality(QStringLiteral("department"), QStringLiteral("research"))
            << LdapSearchResults::Finished << 0 << QStringList {alice};
        // The expected entries stand in sorted order, alice before bob, because the test sorts the
        // texts it receives.
        QTest::newRow("presence")
            << SlapdFixture::peopleDn() << present(QStringLiteral("department")) << LdapSearchResults::Finished << 0
            << QStringList {alice,
                            QStringLiteral("LdapSearchResultEntry[objectName=%1, attributes=(LdapAttribute[name=uid, "
                                           "values=(bob)], LdapAttribute[name=mail, values=(bob@example.test)], "
                                           "LdapAttribute[name=department, values=(Sales)])]")
                                .arg(SlapdFixture::userDn(QStringLiteral("bob")))};
        // Pasted into a filter string, this value would close its term and open another that
        // matches any uid. Sent as one value it equals no uid, so the search succeeds with an
        // empty list.
        QTest::newRow("no match") << SlapdFixture::suffix()
                                  << equality(QStringLiteral("uid"), QStringLiteral("alice)(uid=*"))
                                  << LdapSearchResults::Finished << 0 << QStringList();
        // A missing base is an error, so the results end as Failed; the row above finds nothing
        // below an existing base and ends as Finished.
        QTest::newRow("unknown base DN") << QStringLiteral("ou=nobody,") + SlapdFixture::suffix()
                                         << present(QStringLiteral("uid")) << LdapSearchResults::Failed << 32
                                         << QStringList();
    }

    // Filters are structures: "alice)(uid=*" is one value, never more filter.
    void searches()
    {
        QFETCH(QString, baseDn);
        QFETCH(QSharedPointer<LdapSearchFilter>, filter);
        QFETCH(LdapSearchResults::State, state);
        QFETCH(int, code);
        QFETCH(QStringList, entries);
        std::unique_ptr<LDAPClientImpl> client = boundClient();
        QVERIFY(client);
        // Declared after the client and so destroyed before it, which ends the message connection
        // and deletes the map while the client still exists.
        QObject context;
        QMap<int, int> *codes = watchSearchDone(client.get(), &context);
        LdapSearchResults *results = client->search(subtreeSearch(
            baseDn, filter, {QStringLiteral("uid"), QStringLiteral("mail"), QStringLiteral("department")}));
        QVERIFY(results);
        // As the parent, the client deletes its results, so they must not be used after the client
        // is gone.
        QCOMPARE(results->parent(), client.get());
        QSignalSpy changes(results, &LdapSearchResults::stateChanged);
        QVERIFY(waitForState(results, state));
        QCOMPARE(changes.count(), 1);
        // The bind took id 1 and this search id 2. The default of -1 would show that no done
        // message with that id arrived.
        QCOMPARE(codes->value(2, -1), code);
        // The directory's order is its own.
        QStringList texts = entryTexts(results->entries());
        texts.sort();
        QCOMPARE(texts, entries);
    }

    void operations()
    {
        std::unique_ptr<LDAPClientImpl> client = boundClient(true);
        QVERIFY(client);
        const QString dn = QStringLiteral("uid=carol,") + SlapdFixture::peopleDn();
        // The names hold letters outside ASCII and the photo a zero octet. Its length of 6 is
        // given because a plain literal would end after the four octets before the zero.
        const QList<LdapAttribute> carol {
            LdapAttribute(QStringLiteral("objectClass"), {LdapAttributeValue(QStringLiteral("inetOrgPerson")),
                                                          LdapAttributeValue(QStringLiteral("tolvarTestPerson"))}),
            LdapAttribute(QStringLiteral("uid"), {LdapAttributeValue(QStringLiteral("carol"))}),
            LdapAttribute(QStringLiteral("cn"), {LdapAttributeValue(QStringLiteral("Carol \u00c5str\u00f6m"))}),
            LdapAttribute(QStringLiteral("sn"), {LdapAttributeValue(QStringLiteral("\u00c5str\u00f6m"))}),
            LdapAttribute(QStringLiteral("thumbnailPhoto"), {LdapAttributeValue(QByteArray("\x89PNG\0\x01", 6))}),
        };
        // The call is stored as a function and not made while the list is built, so that a request
        // goes out only after the step before it has been answered. The lambdas refer to client,
        // dn and carol, which outlive the list.
        struct Step {
            const char *name;
            std::function<LdapOperationResult *()> call;
            int code;
        };
        // The order matters, since each step meets the entry as the earlier ones left it: the
        // second add fails because the first succeeded, and the compares need the entry to exist.
        const QList<Step> steps {
            {"add", [&] { return client->add(dn, carol); }, LdapResultCode::Success},
            {"add again", [&] { return client->add(dn, carol); }, LdapResultCode::EntryAlreadyExists},
            {"compare true",
             [&] { return client->compare(dn, QStringLiteral("sn"), QStringLiteral("\u00c5str\u00f6m").toUtf8()); },
             LdapResultCode::CompareTrue},
            {"compare false", [&] { return client->compare(dn, QStringLiteral("sn"), "Other"); },
             LdapResultCode::CompareFalse},
            // The schema gives thumbnailPhoto no equality rule.
            {"compare without a matching rule",
             [&] { return client->compare(dn, QStringLiteral("thumbnailPhoto"), QByteArray("\x89PNG\0\x01", 6)); },
             LdapResultCode::InappropriateMatching},
            {"modify",
             [&] {
                 // carol has no department so far, and Replace also creates an attribute that is
                 // missing. The next step compares with ops in lower case and still gets
                 // CompareTrue.
                 return client->modify(
                     dn, {LdapModifyOption(
                              LdapModifyOption::Replace,
                              LdapAttribute(QStringLiteral("department"), {LdapAttributeValue(QStringLiteral("Ops"))})),
                          LdapModifyOption(LdapModifyOption::Add,
                                           LdapAttribute(QStringLiteral("mail"),
                                                         {LdapAttributeValue(QStringLiteral("c@example.test"))}))});
             },
             LdapResultCode::Success},
            {"compare after modify", [&] { return client->compare(dn, QStringLiteral("department"), "ops"); },
             LdapResultCode::CompareTrue},
            {"modify unknown attribute",
             [&] {
                 // carol was added without a title, so there is no value to delete.
                 return client->modify(dn,
                                       {LdapModifyOption(LdapModifyOption::Delete,
                                                         LdapAttribute(QStringLiteral("title"),
                                                                       {LdapAttributeValue(QStringLiteral("x"))}))});
             },
             LdapResultCode::NoSuchAttribute},
            {"modifyDN", [&] { return client->modifyDN(dn, QStringLiteral("uid=carla"), false, QString()); },
             LdapResultCode::Success},
            {"modifyDN under a new superior",
             [&] {
                 // The step before renamed the entry to uid=carla below peopleDn. This one keeps
                 // the name and moves it directly below the suffix. That is why the next delete
                 // finds nothing at dn and the last one names the suffix.
                 return client->modifyDN(QStringLiteral("uid=carla,") + SlapdFixture::peopleDn(),
                                         QStringLiteral("uid=carla"), true, SlapdFixture::suffix());
             },
             LdapResultCode::Success},
            {"delete old place", [&] { return client->deleteEntry(dn); }, LdapResultCode::NoSuchObject},
            {"delete", [&] { return client->deleteEntry(QStringLiteral("uid=carla,") + SlapdFixture::suffix()); },
             LdapResultCode::Success},
        };
        for (const Step &step : steps) {
            LdapOperationResult *result = step.call();
            QVERIFY2(result, step.name);
            // No answer can have been read yet, so the result still equals a default LdapResult.
            QCOMPARE(result->result().toString(), LdapResult().toString());
            // Finished means answered, not successful: EntryAlreadyExists and NoSuchObject end in
            // this state too, and the code tells them apart. A search with such a code ends as
            // Failed instead.
            QVERIFY2(waitForState(result, LdapOperationResult::Finished), step.name);
            QCOMPARE(int(result->result().code().value()), step.code);
            QVERIFY2(!result->result().isNull(), step.name);
            // The result is deleted while its client lives on, and the steps that follow go
            // through the same client.
            delete result;
        }
        // The directory's state after the steps: carla gone, bob untouched.
        LdapSearchResults *gone = client->search(
            subtreeSearch(SlapdFixture::suffix(), equality(QStringLiteral("uid"), QStringLiteral("carla")), {}));
        // A search without a match is Finished as well, so the empty list is a real answer and not
        // a search cut short.
        QVERIFY(waitForState(gone, LdapSearchResults::Finished));
        QVERIFY(gone->entries().isEmpty());
    }

    void emptyValueListsSendNothing_data()
    {
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("line");
        QTest::newRow("add") << false
                             << QStringLiteral("Can't do LDAP Add operation with empty LdapAttribute values, "
                                               "LdapAttribute name: description");
        QTest::newRow("modify") << true
                                << QStringLiteral("Can't do LDAP MODIFY operation with empty LdapAttribute values, "
                                                  "LdapAttribute name: description");
    }

    void emptyValueListsSendNothing()
    {
        QFETCH(bool, modify);
        QFETCH(QString, line);
        std::unique_ptr<LDAPClientImpl> client = boundClient();
        QVERIFY(client);
        const QString dn = SlapdFixture::userDn(QStringLiteral("bob"));
        const LdapAttribute empty(QStringLiteral("description"), {});
        const LdapAttribute full(QStringLiteral("cn"), {LdapAttributeValue(QStringLiteral("x"))});
        const int id = client->nextMessageId();
        // The attribute with a value comes first and the empty one second, so the request has to
        // be refused as a whole and not merely from the empty attribute on.
        LdapOperationResult *result = modify ? client->modify(dn, {LdapModifyOption(LdapModifyOption::Add, full),
                                                                   LdapModifyOption(LdapModifyOption::Add, empty)})
                                             : client->add(dn, {full, empty});
        QVERIFY(!result);
        const auto lines = m_log->matching(QStringLiteral("Can't do LDAP"));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().message, line);
        QCOMPARE(lines.first().type, QtCriticalMsg);
        // Nothing waits in the socket's write buffer, so no part of the refused request is on its
        // way.
        QCOMPARE(client->socket()->bytesToWrite(), 0);
        // The next request takes the id the refused one would have.
        QCOMPARE(client->nextMessageId(), id);
        LdapOperationResult *next = client->compare(dn, QStringLiteral("uid"), "bob");
        QCOMPARE(static_cast<ldap_impl::LDAPOperationResultImpl *>(next)->messageId(), id);
        // An answer to this compare shows that the refusal left the connection usable.
        QVERIFY(waitForState(next, LdapOperationResult::Finished));
        QCOMPARE(next->result().code(), LdapResultCode(LdapResultCode::CompareTrue));
    }

    void certificateOfAnotherCaIsRefused()
    {
        // The default SSL configuration is shared by the whole process, and a socket takes its
        // settings from it. It is therefore swapped before newClient runs, and the original is
        // kept for restoring.
        const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration other = saved;
        other.setCaCertificates({test_support::TestCa::instance().otherCaCertificate()});
        QSslConfiguration::setDefaultConfiguration(other);
        std::unique_ptr<LDAPClientImpl> client = newClient(true);
        // waitForState looks for Error, so a short visit to Connected on the way would go
        // unnoticed without this flag.
        bool everConnected = false;
        connect(client.get(), &LdapClient::stateChanged, this,
                [&] { everConnected = everConnected || client->state() == LdapClient::Connected; });
        const bool error = waitForState(client.get(), LdapClient::Error);
        // Restored before the first check, because a failing QVERIFY leaves the function at once
        // and later LDAPS tests would then trust the wrong CA.
        QSslConfiguration::setDefaultConfiguration(saved);
        QVERIFY(error);
        QVERIFY(!everConnected);
        QCOMPARE(m_log->matching(QStringLiteral("Encrypted connection: ")).size(), 0);
        const auto lines = m_log->matching(QStringLiteral("Error "));
        QCOMPARE(lines.size(), 1);
        // Just the end is compared, since the text before it is the socket's own error message.
        QVERIFY2(lines.first().message.endsWith(QStringLiteral(", connection: 127.0.0.1:%1").arg(m_slapd->tlsPort())),
                 qPrintable(lines.first().message));
        // Error is final.
        client->connect(m_slapd->host(), m_slapd->port(), false);
        // A connect that wrongly went ahead would need event-loop time to change the state, so it
        // gets 50 ms.
        QTest::qWait(50);
        QCOMPARE(client->state(), LdapClient::Error);
    }

    // slapd's own octets, several replies in one buffer, through the taking
    // and the message reader. With TOLVAR_LDAP_SEED_DIR set, the replies are
    // kept there as fuzzing seeds.
    void repliesOfSlapdDecode()
    {
        // A bare socket in place of the client: the test encodes the requests and takes the
        // replies apart itself.
        QTcpSocket socket;
        socket.connectToHost(m_slapd->host(), m_slapd->port());
        QVERIFY(socket.waitForConnected(WaitMs));
        const QString alice = SlapdFixture::userDn(QStringLiteral("alice"));
        // The ids need integers of different widths: 1 fits in one octet, 200 takes two (00 C8),
        // 40000 three (00 9C 40) and 9000000 four (00 89 54 40), as the leading zero keeps the
        // number positive. The last request renames alice to the name she already has, so her
        // entry stays where other tests expect it.
        const QList<std::shared_ptr<LDAPMessage>> requests {
            std::make_shared<ldap_impl::LDAPMessageBindRequest>(1, SlapdFixture::rootDn(), m_slapd->rootPassword()),
            std::make_shared<ldap_impl::LDAPMessageSearchRequest>(
                200, subtreeSearch(SlapdFixture::peopleDn(), present(QStringLiteral("uid")),
                                   {QStringLiteral("uid"), QStringLiteral("cn"), QStringLiteral("department"),
                                    QStringLiteral("birthDate")})),
            std::make_shared<ldap_impl::LDAPMessageCompareRequest>(40000, alice, QStringLiteral("uid"), "alice"),
            std::make_shared<ldap_impl::LDAPMessageSearchRequest>(
                70000,
                subtreeSearch(QStringLiteral("ou=none,") + SlapdFixture::suffix(), present(QStringLiteral("uid")), {})),
            std::make_shared<ldap_impl::LDAPMessageDeleteRequest>(9000000, QStringLiteral("uid=nobody,")
                                                                               + SlapdFixture::suffix()),
            std::make_shared<ldap_impl::LDAPMessageModifyDNRequest>(5, alice, QStringLiteral("uid=alice"), false,
                                                                    QString()),
        };
        // Written back to back without waiting for answers, so that one read can bring several
        // replies.
        for (const auto &request : requests)
            socket.write(ldap_impl::LDAPMessageEnvelope(request->toByteArray()).toByteArray());
        // Bind, two entries and a done, compare, done, delete, modify DN.
        constexpr int Expected = 8;
        // Grows with each read and is not cut, since the seed file needs the whole stream.
        // position and splitEnd also live outside the lambda, so that take() goes on from its
        // previous call when more octets arrive.
        QByteArray received;
        QList<int> ops;
        int position = 0;
        int splitEnd = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                received += socket.readAll();
                ldap_impl::LDAPMessageEnvelope envelope;
                // A read may hold several messages or stop in the middle of one. Complete ones are
                // taken until none is left, and an unfinished rest stays in received for the next
                // pass.
                while (ldap_impl::LDAPMessageEnvelope::take(received, &position, &splitEnd, &envelope)
                       == ldap_impl::LDAPMessageEnvelope::Take::Taken) {
                    std::unique_ptr<LDAPMessage> message(LDAPMessage::createFromByteArray(envelope.content()));
                    // -2 marks content that does not decode. It is no LDAP operation, so it makes
                    // the comparison fail and does not get lost.
                    ops << (message ? message->protocolOp() : -2);
                }
                return ops.size() >= Expected;
            },
            WaitMs));
        // slapd answers concurrent requests in its own order.
        std::sort(ops.begin(), ops.end());
        // Operation numbers of the LDAP standard: 1 is the bind response, 4 the entries of alice
        // and bob, 5 the ends of the two searches, 11 delete, 13 modify DN and 15 compare. The
        // search below ou=none adds a 5 but no entry.
        QCOMPARE(ops, (QList<int> {1, 4, 4, 5, 5, 11, 13, 15}));
        const QString seedDir = qEnvironmentVariable("TOLVAR_LDAP_SEED_DIR");
        // Reached only when the replies decoded as expected, so a stream that failed the checks
        // does not become a seed.
        if (!seedDir.isEmpty()) {
            QFile seed(QDir(seedDir).filePath(QStringLiteral("slapd_replies")));
            QVERIFY(seed.open(QIODevice::WriteOnly));
            // One octet of value 7 goes in front, so the file is not the bare stream of slapd.
            seed.write(QByteArray(1, char(7)) + received);
        }
    }

    void messageIdsAcrossIntegerWidths_data()
    {
        QTest::addColumn<int>("first");
        // Each value lies just below a change in its encoding. 127 is 7F and 128 is 00 80; 32767
        // is 7F FF and 32768 is 00 80 00. The last one is the largest id LDAP allows.
        for (int first : {127, 32767, 65535, 8388607, 16777215, 2147483647})
            QTest::newRow(qPrintable(QString::number(first))) << first;
    }

    // Each id and the next: slapd echoes them in their minimal form (three
    // octets for 32768 to 16777215), and every reply must still match.
    void messageIdsAcrossIntegerWidths()
    {
        QFETCH(int, first);
        std::unique_ptr<LDAPClientImpl> client = boundClient();
        QVERIFY(client);
        QObject context;
        QMap<int, int> *codes = watchSearchDone(client.get(), &context);
        // Set after the bind, which has used id 1 by then, so the two requests below take first
        // and its successor.
        client->setNextMessageId(first);
        const LdapSearchRequest request =
            subtreeSearch(SlapdFixture::suffix(), equality(QStringLiteral("uid"), QStringLiteral("alice")),
                          {QStringLiteral("uid"), QStringLiteral("mail"), QStringLiteral("department")});
        LdapSearchResults *a = client->search(request);
        // Sent while the search is still open, so the two answers have to find their objects by id
        // and operation, not by order.
        LdapOperationResult *b =
            client->compare(SlapdFixture::userDn(QStringLiteral("alice")), QStringLiteral("uid"), "alice");
        // After the largest id the count starts again at 1, not at 0, which LDAP keeps for
        // messages the server sends unasked.
        const int second = first == 2147483647 ? 1 : first + 1;
        QCOMPARE(static_cast<ldap_impl::LDAPSearchResultsImpl *>(a)->messageId(), first);
        QCOMPARE(static_cast<ldap_impl::LDAPOperationResultImpl *>(b)->messageId(), second);
        QVERIFY(waitForState(a, LdapSearchResults::Finished));
        QVERIFY(waitForState(b, LdapOperationResult::Finished));
        QCOMPARE(entryTexts(a->entries()), QStringList {aliceText()});
        // One search ended, under the id it was sent with, so the echoed id was read back with
        // neither its value nor its sign changed.
        QCOMPARE(codes->keys(), QList<int> {first});
        QCOMPARE(b->result().code(), LdapResultCode(LdapResultCode::CompareTrue));
    }
};

TOLVAR_TEST_CLASS(TestLdapClientSlapd)
#include "tst_ldap_client_slapd.moc"
