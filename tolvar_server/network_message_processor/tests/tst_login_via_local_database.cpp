/*
 * Runs local logins end to end: a client on loopback sends login requests, the server checks the
 * password against the stored value on a thread pool, and the tests look at replies, sessions, the
 * user row and the log. The iteration count of the stored value sets the pace: TestIterations
 * where only the result matters, a multiple of it where logins must pile up, SlowIterations where
 * something has to happen while the derivation runs. Tests of the last kind first wait for a sign
 * that the check has begun and only then change the user or close the connection. The bound on
 * waiting checks is static and outlives a test, so whoever lowers it must restore it.
 */
#include "client_server_protocol/login_response.h"
#include "client_server_protocol/presence_statuses_request.h"
#include "client_server_protocol/presence_statuses_response.h"
#include "client_server_protocol/udp_crypt_key_changed_event.h"
#include "engine/engine_event_type.h"
#include "login_test_util.h"
#include "network_message_processor/impl/login_handlers.h"
#include "persistent_data_entities/password_hash.h"
#include "processor_fixture.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/engine_event_handler.h"
#include "tolvar_server_core/login_queue.h"
#include "tolvar_server_core/password_check_pool.h"
#include "vudov_core/data_frame.h"
#include "vudov_core/log_line_bound.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QThreadPool>

using namespace client_server_protocol;
using namespace processor_test;
using network_message_processor_impl::LoginRoutineGuard;
using network_message_processor_impl::LoginViaLocalDatabaseRoutine;

namespace {

// About a second of derivation, for a login still checking when its client goes.
constexpr int SlowIterations = 2000000;
// Room for that derivation on a loaded machine.
constexpr int SlowCheckTimeoutMs = 60000;

// Null both for no reply and for a first message of another type, so callers check the result
// before they read it. Only the first message counts, since a key event may follow.
QSharedPointer<LoginResponse> asLoginResponse(const QList<Message> &replies)
{
    if (replies.isEmpty() || replies.first()->type() != NetworkMessageType::LoginResponse)
        return nullptr;
    return qSharedPointerCast<LoginResponse>(replies.first());
}

// After the reply to a login that made a session, at most the key the server
// core sends it.
bool isNewSessionReply(const QList<Message> &replies)
{
    // Both lengths are right, because the key event may arrive only after the replies were
    // collected. The first message's type is not looked at here; callers check it with
    // asLoginResponse.
    return replies.size() == 1
           || (replies.size() == 2 && replies.at(1)->type() == NetworkMessageType::UdpCryptKeyChangedEvent);
}

// No secret of the row in any log line.
void verifyNoSecretLogged(const test_support::LogCapture &log, const QStringList &secrets)
{
    // A failed check returns from this function only and not from the test, which is why the tests
    // call it as their last step.
    for (const QString &secret : secrets) {
        // Some rows send an empty password, and an empty string is found in any text.
        if (!secret.isEmpty())
            QVERIFY2(!log.anyContains(secret), qPrintable(secret));
    }
}

// One user, u1, whose password is the test's, made with that many iterations.
bool openWithPassword(ProcessorFixture &fixture, int iterations)
{
    // Comes first, as there is no user row to change before the database is open.
    if (!fixture.open(1))
        return false;
    // The derivation starts from the SHA-1 hex of the password, not from the password itself. That
    // is why one stored value can accept both forms a client may send.
    setStoredValue(fixture.engine(), QStringLiteral("u1"),
                   PasswordHash::make(User::passwordHashFromPassword(testPassword()), iterations));
    return true;
}

} // namespace

// The local login over a real server on 127.0.0.1, its users in a temporary
// database.
class LoginViaLocalDatabaseTest : public QObject {
    Q_OBJECT

private slots:
    void statuses_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("isSuspended");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown user") << "nobody" << testPassword() << false
                                      << int(LoginResponseStatus::NoSuchUserError);
        // The name is looked up before the password matters, so an empty password must not change
        // the answer.
        QTest::newRow("unknown user, empty password")
            << "nobody" << QString() << false << int(LoginResponseStatus::NoSuchUserError);
        // With the right password, the refusal can only come from the state of the account.
        QTest::newRow("suspended, right password")
            << "u1" << testPassword() << true << int(LoginResponseStatus::AccountIsNotActiveError);
        QTest::newRow("wrong password") << "u1"
                                        << "not it" << false << int(LoginResponseStatus::InvalidPasswordError);
        QTest::newRow("empty password") << "u1" << QString() << false << int(LoginResponseStatus::InvalidPasswordError);
        // statuses() replaces this word by the value in the row, which does not exist yet while
        // the table is built. Whoever has read the database must not be able to log in with what
        // is stored there.
        QTest::newRow("stored value as password")
            << "u1" << QStringLiteral("stored") << false << int(LoginResponseStatus::InvalidPasswordError);
        QTest::newRow("clear text") << "u1" << testPassword() << false << int(LoginResponseStatus::Success);
        // A client may send the hex in place of the clear text, and both must match the same
        // stored value.
        QTest::newRow("SHA-1 hex") << "u1" << User::passwordHashFromPassword(testPassword()) << false
                                   << int(LoginResponseStatus::Success);
    }
    void statuses()
    {
        QFETCH(QString, userName);
        QFETCH(QString, password);
        QFETCH(bool, isSuspended);
        QFETCH(int, status);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        // Kept for the end of the test, where the row is compared with it and the log is searched
        // for it.
        const QString stored = PasswordHash::make(User::passwordHashFromPassword(testPassword()), TestIterations);
        setStoredValue(fixture.engine(), QStringLiteral("u1"), stored);
        if (isSuspended) {
            const User user = fixture.engine()->userEngine()->findUserByUserName(QStringLiteral("u1"));
            // updateUser takes a whole User, so each field is copied from the row and only the
            // status differs.
            fixture.engine()->userEngine()->updateUser(User(user.userId(), user.userName(), user.passwordHash(),
                                                            UserStatus::Suspended, user.isAdmin(), user.properties(),
                                                            user.createdUtcMillis(), user.lastModifiedUtcMillis()));
        }
        if (password == QLatin1String("stored"))
            password = stored;
        Connection *connection = nullptr;
        LoopbackProtocolClient *client = fixture.connectClient(&connection);
        QVERIFY(client);
        // Begins after the setup, so that only the login's own lines are searched.
        test_support::LogCapture log;
        const QList<Message> replies = logInWith(client, loginRequest(9, userName, password));
        const QSharedPointer<LoginResponse> response = asLoginResponse(replies);
        QVERIFY(response);
        if (status == LoginResponseStatus::Success) {
            QVERIFY(isNewSessionReply(replies));
            QVERIFY(!connection->userSessionId().isEmpty());
            // 9 is the request's id, 1 the id of u1, and the flag is false because the fixture's
            // server runs without cloud mode.
            QCOMPARE(response->toString(),
                     LoginResponse(9, LoginResponseStatus::Success, connection->userSessionId(), 1, false).toString());
            // Compared by itself too, so that the check does not depend on how toString() shows
            // the id.
            QCOMPARE(response->userSessionId(), connection->userSessionId());
            UserSession *session = fixture.sessions().pool()->userSessionById(connection->userSessionId());
            QVERIFY(session);
            QCOMPARE(session->userId(), qint64(1));
            QCOMPARE(session->clientOsType(), ClientOsType(ClientOsType::LinuxDesktop));
        } else {
            // A refusal brings no key event, and afterwards neither the connection nor the pool
            // may hold a session.
            QCOMPARE(replies.size(), 1);
            QCOMPARE(response->toString(), refusalText(9, LoginResponseStatus::Value(status)));
            QCOMPARE(response->userSessionId(), QByteArray());
            QVERIFY(connection->userSessionId().isEmpty());
            QCOMPARE(fixture.sessions().pool()->userSessionsByUserId(1).size(), 0);
        }
        // A current value is never rewritten.
        QCOMPARE(fixture.engine()->userEngine()->findUserByUserName(QStringLiteral("u1")).passwordHash(), stored);
        // section() counts from 0, so 3 takes all from the fourth field on: a$b$c$d gives d. The
        // tail of the stored value is thus searched for by itself, in case a line holds only that
        // part.
        verifyNoSecretLogged(log, {password, testPassword(), stored, stored.section(QLatin1Char('$'), 3),
                                   User::passwordHashFromPassword(testPassword())});
    }

    void cloudModeFlag()
    {
        // The fixture's server runs without cloud mode; the flag follows the server.
        ProcessorFixture fixture;
        QVERIFY(fixture.open(1));
        LoopbackProtocolClient *client = fixture.connectClient();
        QVERIFY(client);
        // A refused login is enough, since the flag is part of that response too.
        const QSharedPointer<LoginResponse> response =
            asLoginResponse(logInWith(client, loginRequest(2, "nobody", "x")));
        QVERIFY(response);
        QCOMPARE(response->isCloudModeEnabled(), fixture.server()->isCloudModeEnabled());
    }

    void legacyValueUpgraded_data()
    {
        // Both forms a client may send must match the old value and lead to its upgrade.
        QTest::addColumn<bool>("isHexSent");
        QTest::newRow("clear text") << false;
        QTest::newRow("the hex value itself") << true;
    }
    void legacyValueUpgraded()
    {
        QFETCH(bool, isHexSent);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        const QString legacy = User::passwordHashFromPassword(testPassword());
        // The old form is the bare hex, with no derivation over it.
        setStoredValue(fixture.engine(), QStringLiteral("u1"), legacy);
        const User before = fixture.engine()->userEngine()->findUserByUserName(QStringLiteral("u1"));
        // Without a delay, a session that is wrongly due for deletion goes while the test still
        // watches it.
        fixture.server()->findChild<EngineEventHandler *>()->setUserSessionDeletionDelayMs(0);
        UserSession *other = nullptr;
        QVERIFY(fixture.logIn(1, &other));
        // Turns null when the session is deleted, where the plain pointer would dangle.
        const QPointer<UserSession> otherSession(other);
        // The setup above changes the user as well; from here on, only the upgrade may add an
        // update event.
        fixture.sessions().engineEvents().clear();

        LoopbackProtocolClient *client = fixture.connectClient();
        QVERIFY(client);
        test_support::LogCapture log;
        const QSharedPointer<LoginResponse> response =
            asLoginResponse(logInWith(client, loginRequest(3, "u1", isHexSent ? legacy : testPassword())));
        QVERIFY(response);
        QCOMPARE(response->status(), LoginResponseStatus(LoginResponseStatus::Success));

        const User after = fixture.engine()->userEngine()->findUserByUserName(QStringLiteral("u1"));
        QVERIFY(!PasswordHash::needsUpgrade(after.passwordHash()));
        // The client sent only one of the two forms, but the new value must accept both, or the
        // upgrade would lock out clients that send the other.
        QVERIFY(PasswordHash::verify(testPassword(), after.passwordHash()));
        QVERIFY(PasswordHash::verify(legacy, after.passwordHash()));
        // Everything but the value as it was, the last-modified time included.
        QCOMPARE(User(after.userId(), after.userName(), legacy, after.status(), after.isAdmin(), after.properties(),
                      after.createdUtcMillis(), after.lastModifiedUtcMillis())
                     .toString(),
                 before.toString());
        QCOMPARE(after.lastModifiedUtcMillis(), before.lastModifiedUtcMillis());
        QCOMPARE(userUpdateCount(fixture.sessions().engineEvents()), 1);
        // The upgrade is no password change: the other session stays.
        // Two round trips run the deletion a password change would schedule.
        for (int turn = 0; turn < 2; ++turn)
            ProcessorFixture::untilMarker(client);
        // deleteLater() only posts an event. Sending such events by hand makes a scheduled
        // deletion happen now, before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(otherSession);
        verifyNoSecretLogged(
            log, {testPassword(), legacy, after.passwordHash(), after.passwordHash().section(QLatin1Char('$'), 3)});
    }

    // Two logins can both match the old value before either has stored the new one. Both must
    // succeed, and the row may be written only once.
    void legacyValueUpgradedOnceForTwoLogins()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(1));
        setStoredValue(fixture.engine(), QStringLiteral("u1"), User::passwordHashFromPassword(testPassword()));
        LoopbackProtocolClient *clients[] = {fixture.connectClient(), fixture.connectClient()};
        QVERIFY(clients[0] && clients[1]);
        fixture.sessions().engineEvents().clear();
        // Both requests go out before a reply is awaited, so that the checks can overlap.
        // takeMessages() first removes what has already arrived, which waitForLogin() could
        // otherwise take into account.
        for (LoopbackProtocolClient *client : clients) {
            client->takeMessages();
            client->send(loginRequest(4, "u1", testPassword()));
        }
        for (LoopbackProtocolClient *client : clients) {
            const QSharedPointer<LoginResponse> response = asLoginResponse(waitForLogin(client));
            QVERIFY(response);
            QCOMPARE(response->status(), LoginResponseStatus(LoginResponseStatus::Success));
        }
        // Two events would mean that the second login wrote over an already upgraded row.
        QCOMPARE(userUpdateCount(fixture.sessions().engineEvents()), 1);
        // Sharing the upgrade does not mean sharing a session: each connection has one.
        QCOMPARE(fixture.sessions().pool()->userSessionsByUserId(1).size(), 2);
        QVERIFY(!PasswordHash::needsUpgrade(
            fixture.engine()->userEngine()->findUserByUserName(QStringLiteral("u1")).passwordHash()));
    }

    void sessions()
    {
        ProcessorFixture fixture;
        QVERIFY(openWithPassword(fixture, TestIterations));
        UserSessionPool *pool = fixture.sessions().pool();
        // Every call opens a new connection, so a session that comes back can only be due to the
        // token.
        const auto logInOnNewClient = [&](ClientOsType osType, const QString &token) -> QList<Message> {
            LoopbackProtocolClient *client = fixture.connectClient();
            if (client == nullptr)
                return {};
            return logInWith(client, loginRequest(5, "u1", testPassword(), osType, token));
        };

        // Two desktop logins, two sessions.
        const QList<Message> desktop1 = logInOnNewClient(ClientOsType::Windows, QString());
        const QList<Message> desktop2 = logInOnNewClient(ClientOsType::Windows, QString());
        QVERIFY(asLoginResponse(desktop1) && asLoginResponse(desktop2));
        QVERIFY(isNewSessionReply(desktop1));
        QVERIFY(asLoginResponse(desktop1)->userSessionId() != asLoginResponse(desktop2)->userSessionId());
        QCOMPARE(pool->userSessionsByUserId(1).size(), 2);

        // Android: the same token gets its session back, with its key after the reply.
        const QList<Message> android1 = logInOnNewClient(ClientOsType::Android, QStringLiteral("token-a"));
        QVERIFY(asLoginResponse(android1));
        const QByteArray androidId = asLoginResponse(android1)->userSessionId();
        UserSession *androidSession = pool->userSessionById(androidId);
        QVERIFY(androidSession);
        // The key is made after the reply, on the server's own time. The next login is expected to
        // bring it, so it must exist before that login is sent.
        QVERIFY(LoopbackProtocolClient::waitUntil([&] { return !androidSession->udpCryptKey().isEmpty(); },
                                                  LoopbackProtocolClient::DefaultTimeoutMs));
        // Begins only here, so that the line counted below belongs to the second login with this
        // token.
        test_support::LogCapture log;
        const QList<Message> android2 = logInOnNewClient(ClientOsType::Android, QStringLiteral("token-a"));
        QVERIFY(asLoginResponse(android2));
        QCOMPARE(asLoginResponse(android2)->userSessionId(), androidId);
        // Exactly two, where a new session may show one or two: this session already has its key,
        // which is sent along with the reply.
        QCOMPARE(android2.size(), 2);
        QCOMPARE(android2.at(1)->type(), NetworkMessageType(NetworkMessageType::UdpCryptKeyChangedEvent));
        QCOMPARE(static_cast<const UdpCryptKeyChangedEvent &>(*android2.at(1)).udpCryptKey(),
                 androidSession->udpCryptKey());
        QCOMPARE(log.matching(QStringLiteral("UserSession found for Android mobile device")).size(), 1);
        // The key is a secret as well. It is looked for as hex, the form in which bytes would show
        // up in a line.
        QVERIFY(!log.anyContains(QString::fromLatin1(androidSession->udpCryptKey().toHex())));
        // Two desktop sessions and one for token-a: the repeated login added none.
        QCOMPARE(pool->userSessionsByUserId(1).size(), 3);

        // Another token, another session.
        const QList<Message> android3 = logInOnNewClient(ClientOsType::Android, QStringLiteral("token-b"));
        QVERIFY(asLoginResponse(android3));
        QVERIFY(asLoginResponse(android3)->userSessionId() != androidId);
        QCOMPARE(pool->userSessionsByUserId(1).size(), 4);
    }

    // A second login moves the connection to the session it answers; the
    // first goes as if its connection had closed, so nothing is left once
    // the connection goes. A mobile client keeps its device's session.
    void loginOnBoundConnection_data()
    {
        QTest::addColumn<int>("osType");
        QTest::addColumn<QString>("secondToken");
        // Both columns describe u1 after the connection is gone. Without a session the user is
        // offline; a mobile session that stays without a connection shows as away.
        QTest::addColumn<int>("sessionsAfterClose");
        QTest::addColumn<int>("presenceAfterClose");
        QTest::newRow("desktop") << int(ClientOsType::Windows) << QString() << 0 << int(PresenceStatus::Offline);
        QTest::newRow("android, same token")
            << int(ClientOsType::Android) << QStringLiteral("token-a") << 1 << int(PresenceStatus::Away);
        // Both stay for their push tokens, as detached sessions.
        QTest::newRow("android, another token")
            << int(ClientOsType::Android) << QStringLiteral("token-b") << 2 << int(PresenceStatus::Away);
    }
    void loginOnBoundConnection()
    {
        QFETCH(int, osType);
        QFETCH(QString, secondToken);
        QFETCH(int, sessionsAfterClose);
        QFETCH(int, presenceAfterClose);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        setStoredValue(fixture.engine(), QStringLiteral("u1"),
                       PasswordHash::make(User::passwordHashFromPassword(testPassword()), TestIterations));
        UserSessionPool *pool = fixture.sessions().pool();
        Connection *connection = nullptr;
        LoopbackProtocolClient *client = fixture.connectClient(&connection);
        QVERIFY(client);
        const ClientOsType os = ClientOsType::Value(osType);
        // A desktop client sends no token. The mobile rows begin with token-a, so their second
        // token decides whether the second login is from the same device.
        const QString firstToken = os.isMobile() ? QStringLiteral("token-a") : QString();
        const QSharedPointer<LoginResponse> first =
            asLoginResponse(logInWith(client, loginRequest(6, "u1", testPassword(), os, firstToken)));
        QVERIFY(first);
        QCOMPARE(first->status(), LoginResponseStatus(LoginResponseStatus::Success));
        const QPointer<UserSession> firstSession(pool->userSessionById(first->userSessionId()));
        QVERIFY(firstSession);
        // The second login must meet a session that is fully set up, not one still waiting for its
        // key.
        QVERIFY(LoopbackProtocolClient::waitUntil([&] { return !firstSession->udpCryptKey().isEmpty(); },
                                                  LoopbackProtocolClient::DefaultTimeoutMs));

        // Begins between the two logins, so that the check for critical lines covers only the
        // second one and the move of the connection.
        test_support::LogCapture log;
        const QSharedPointer<LoginResponse> second =
            asLoginResponse(logInWith(client, loginRequest(7, "u1", testPassword(), os, secondToken)));
        QVERIFY(second);
        QCOMPARE(second->status(), LoginResponseStatus(LoginResponseStatus::Success));
        QCOMPARE(connection->userSessionId(), second->userSessionId());
        QCOMPARE(fixture.server()->connectionPool()->connectionsByUserSessionId(second->userSessionId()).size(), 1);
        // The first session must have lost its connection, unless both logins ended in one
        // session, as with the same token. The connection is then the one counted in the line
        // above.
        QVERIFY(fixture.server()->connectionPool()->connectionsByUserSessionId(first->userSessionId()).isEmpty()
                || first->userSessionId() == second->userSessionId());
        QCOMPARE(log.messages(QtCriticalMsg), QStringList());
        // A mobile session stays for its token even without a connection. The desktop one is
        // deleted, but through the event loop, so the test has to wait for it.
        if (os.isMobile())
            QVERIFY(firstSession);
        else
            QVERIFY(ProcessorFixture::waitUntilDeleted(firstSession));

        // Watched through a QPointer, as the plain pointer is of no use once the connection is
        // deleted.
        const QPointer<Connection> watched(connection);
        QVERIFY(fixture.sessions().disconnect(client));
        QVERIFY(ProcessorFixture::waitUntilDeleted(watched));
        // The end of the connection may in turn schedule sessions for deletion. These have to be
        // gone before they are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(pool->userSessionsByUserId(1).size(), sessionsAfterClose);
        // u1 has no connection left to ask on, so the second user asks for the presence of user 1.
        LoopbackProtocolClient *other = fixture.logIn(2);
        QVERIFY(other);
        const QList<Message> replies = ProcessorFixture::exchange(other, PresenceStatusesRequest(8));
        QCOMPARE(replies.size(), 1);
        const auto &statuses = static_cast<const PresenceStatusesResponse &>(*replies.first());
        QCOMPARE(statuses.onlineStatuses().value(1).name(),
                 PresenceStatus(PresenceStatus::Value(presenceAfterClose)).name());
    }

    // A peer that reconnects and overflows its logins each time gets the
    // closing's line within its bound, not once per connection. Logged in
    // first: before that the connection reads nothing behind a login until
    // it is answered.
    void loginOverflowLinesAreBoundPerPeer()
    {
        ProcessorFixture fixture;
        // Twenty times the usual iterations, so that the logins pile up behind the first check.
        // With quick checks the queue could drain before it overflows.
        QVERIFY(openWithPassword(fixture, TestIterations * 20));
        QByteArray frames;
        // One login is being checked, the allowed number waits, and one more is too many, hence
        // the + 2. With a bound of 4 that makes six logins. The same bytes are sent on each
        // connection, so they are built once.
        for (int i = 0; i < LoginQueue::DefaultMaxWaitingCount + 2; ++i)
            frames += DataFrame(loginRequest(100 + i, "u1", QStringLiteral("wrong")).toByteArray()).toByteArray();
        test_support::LogCapture log;
        // Three connections more than the bound has lines for. These must be closed like the
        // others but add no line.
        for (int i = 0; i < LogLineBound::DefaultFirstLineCount + 3; ++i) {
            LoopbackProtocolClient *client = fixture.connectClient();
            QVERIFY(client);
            QVERIFY(asLoginResponse(logInWith(client, loginRequest(99, "u1", testPassword()))));
            client->sendRaw(frames);
            // Each connection is gone before the next one is made, so the closings follow each
            // other as with a peer that reconnects.
            QVERIFY(LoopbackProtocolClient::waitUntil([client] { return client->wasDisconnected(); },
                                                      LoopbackProtocolClient::DefaultTimeoutMs));
        }
        QCOMPARE(log.matching(QStringLiteral("closed: more than 4 logins waiting")).size(),
                 LogLineBound::DefaultFirstLineCount);
    }

    // One connection's logins are answered in the order sent, one check at a
    // time. Before the login the connection reads nothing behind a login
    // until it is answered; after it, more than a few waiting close it.
    void pipelinedLogins_data()
    {
        // Login i is sent with request id 100 + i and statuses.at(i) is its answer, so the two
        // lists must be equally long unless the connection is to close.
        QTest::addColumn<bool>("loggedInFirst");
        QTest::addColumn<QStringList>("passwords");
        QTest::addColumn<QList<int>>("statuses");
        const QString right = testPassword();
        const QString wrong = QStringLiteral("wrong");
        // A mark as well as a password: pipelinedLogins() sends the name nobody with it and u1
        // with the others.
        const QString noUser = QStringLiteral("(nobody)");
        const int invalid = int(LoginResponseStatus::InvalidPasswordError);
        const int unknown = int(LoginResponseStatus::NoSuchUserError);
        // The unknown user needs no derivation: checked at once, it would be
        // answered before the logins sent ahead of it.
        QTest::newRow("five, in order") << false << QStringList {wrong, noUser, right, wrong, noUser}
                                        << QList<int> {invalid, unknown, int(LoginResponseStatus::Success), invalid,
                                                       unknown};
        QTest::newRow("six before the login, one at a time")
            << false << QStringList {wrong, wrong, wrong, wrong, wrong, noUser}
            << QList<int> {invalid, invalid, invalid, invalid, invalid, unknown};
        // Empty: the connection closes.
        QTest::newRow("six after a login")
            << true << QStringList {wrong, wrong, wrong, wrong, wrong, noUser} << QList<int>();
    }
    void pipelinedLogins()
    {
        QFETCH(bool, loggedInFirst);
        QFETCH(QStringList, passwords);
        QFETCH(QList<int>, statuses);
        ProcessorFixture fixture;
        // Slow enough that the later logins arrive while the first is still being checked.
        QVERIFY(openWithPassword(fixture, TestIterations * 20));
        LoopbackProtocolClient *client = fixture.connectClient();
        QVERIFY(client);
        if (loggedInFirst) {
            const QSharedPointer<LoginResponse> response =
                asLoginResponse(logInWith(client, loginRequest(99, "u1", testPassword())));
            QVERIFY(response);
            QCOMPARE(response->status(), LoginResponseStatus(LoginResponseStatus::Success));
            // Removes the reply to the first login, which would otherwise be counted among the
            // answers below.
            client->takeMessages();
        }
        QByteArray frames;
        for (int i = 0; i < passwords.size(); ++i) {
            const bool isUnknown = passwords.at(i) == QLatin1String("(nobody)");
            frames += DataFrame(loginRequest(100 + i, isUnknown ? "nobody" : "u1", passwords.at(i)).toByteArray())
                          .toByteArray();
        }
        test_support::LogCapture log;
        // One write for all logins, so that the later ones can already be there while the first is
        // checked.
        client->sendRaw(frames);
        if (statuses.isEmpty()) {
            QVERIFY(LoopbackProtocolClient::waitUntil([client] { return client->wasDisconnected(); },
                                                      LoopbackProtocolClient::DefaultTimeoutMs));
            // One message is allowed, because the key event of the first login may arrive only
            // after takeMessages().
            QVERIFY(client->messages().size() <= 1);
            QCOMPARE(log.matching(QStringLiteral("closed: more than 4 logins waiting")).size(), 1);
            return;
        }
        // Counts login responses and not messages, since the successful login in the middle also
        // brings a key event. Five logins can thus give six messages, and a plain count would stop
        // one answer short.
        QVERIFY(LoopbackProtocolClient::waitUntil(
            [&] {
                int count = 0;
                for (const Message &message : client->messages())
                    count += message->type() == NetworkMessageType::LoginResponse ? 1 : 0;
                return count == statuses.size();
            },
            LoopbackProtocolClient::DefaultTimeoutMs));
        QList<int> answered;
        QList<int> requestIds;
        QList<int> expectedRequestIds;
        for (const Message &message : client->messages()) {
            if (message->type() != NetworkMessageType::LoginResponse)
                continue;
            const auto &response = static_cast<const LoginResponse &>(*message);
            answered << int(response.status().value());
            requestIds << response.requestId();
        }
        for (int i = 0; i < statuses.size(); ++i)
            expectedRequestIds << 100 + i;
        // Five logins must give 100, 101, 102, 103, 104. An answer that overtook another shows
        // here as a wrong order, before the statuses are compared.
        QCOMPARE(requestIds, expectedRequestIds);
        QCOMPARE(answered, statuses);
        // Six logins close a connection that is logged in but not this one, because logins that
        // have not been read do not count as waiting.
        QVERIFY(!client->wasDisconnected());
    }

    // Past the bound of waiting password checks, all peers together, the
    // login goes unanswered and its connection closes.
    void pastTheBoundOfWaitingChecks()
    {
        ProcessorFixture fixture;
        QVERIFY(openWithPassword(fixture, TestIterations));
        LoopbackProtocolClient *client = fixture.connectClient();
        QVERIFY(client);
        test_support::LogCapture log;
        // With a bound of zero a single check is already one too many, so one login is enough.
        PasswordCheckPool::setMaxWaitingCount(0);
        client->send(loginRequest(12, "u1", testPassword()));
        // The result is kept instead of verified at once. A failed QVERIFY returns from the test,
        // which would leave the bound at zero for all later tests in the process.
        const bool isClosed = LoopbackProtocolClient::waitUntil([client] { return client->wasDisconnected(); },
                                                                LoopbackProtocolClient::DefaultTimeoutMs);
        PasswordCheckPool::setMaxWaitingCount(PasswordCheckPool::DefaultMaxWaitingCount);
        QVERIFY(isClosed);
        QCOMPARE(client->messages().size(), 0);
        QCOMPARE(log.matching(QStringLiteral("closed: more than 0 password checks waiting")).size(), 1);
        // The bound left, another connection logs in.
        LoopbackProtocolClient *next = fixture.connectClient();
        QVERIFY(next);
        const QSharedPointer<LoginResponse> response =
            asLoginResponse(logInWith(next, loginRequest(13, "u1", testPassword())));
        QVERIFY(response);
        QCOMPARE(response->status(), LoginResponseStatus(LoginResponseStatus::Success));
    }

    // Every refusal is logged at info level with the name as sent and the
    // peer's address, never the password, within the connection's bound.
    void failedLoginsLogged()
    {
        ProcessorFixture fixture;
        QVERIFY(openWithPassword(fixture, TestIterations));
        LoopbackProtocolClient *client = fixture.connectClient();
        QVERIFY(client);
        test_support::LogCapture log;
        // Sent with every refused login of this test, so one search at the end covers them all.
        const QString secret = QStringLiteral("secret guess 99");
        QVERIFY(asLoginResponse(logInWith(client, loginRequest(1, "u1", secret))));
        // A name with a line break could pass for a log line of its own. The break must therefore
        // be logged as the four characters \x0a, while the quote stays as sent.
        QVERIFY(asLoginResponse(logInWith(client, loginRequest(2, "evil\n22:22:22:222 CRITICAL x\"", secret))));
        // With the two above, twelve refusals. Ten get a line of their own and two are only
        // counted, which is the 2 in the summary looked for at the end.
        for (int i = 0; i < 10; ++i)
            QVERIFY(asLoginResponse(logInWith(client, loginRequest(3 + i, "nobody", secret))));
        const QList<test_support::CapturedLog> lines = log.matching(QStringLiteral("Login failed for user"));
        QCOMPARE(lines.size(), 10);
        QCOMPARE(lines.at(0).type, QtInfoMsg);
        QCOMPARE(lines.at(0).message,
                 QStringLiteral("Login failed for user \"u1\" from 127.0.0.1: InvalidPasswordError"));
        QCOMPARE(lines.at(1).message, QStringLiteral("Login failed for user \"evil\\x0a22:22:22:222 CRITICAL "
                                                     "x\"\" from 127.0.0.1: NoSuchUserError"));
        QVERIFY(!log.anyContains(secret));
        // The rest are counted and summed up when the connection goes.
        QVERIFY(fixture.sessions().disconnect(client));
        QVERIFY(LoopbackProtocolClient::waitUntil(
            [&] {
                // The summary is written when the connection object is destroyed. That waits for a
                // deferred delete event, so each pass sends those that are pending.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return !log.matching(QStringLiteral("Failed logins of this connection: 2 more")).isEmpty();
            },
            LoopbackProtocolClient::DefaultTimeoutMs));
    }

    // Derivations run on a pool of their own, not on the one data-sync and
    // chart tasks share.
    void derivesOnItsOwnPool()
    {
        ProcessorFixture fixture;
        // The derivation has to run long enough for the thread counts to be read in the middle of
        // it.
        QVERIFY(openWithPassword(fixture, SlowIterations));
        Connection *connection = nullptr;
        LoopbackProtocolClient *client = fixture.connectClient(&connection);
        QVERIFY(client);
        client->send(loginRequest(11, "u1", QStringLiteral("wrong")));
        // Once a thread of this pool is busy, the check is known to be running. Only then does an
        // idle global pool prove anything.
        QVERIFY(
            LoopbackProtocolClient::waitUntil([&] { return PasswordCheckPool::instance()->activeThreadCount() == 1; },
                                              LoopbackProtocolClient::DefaultTimeoutMs));
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        QCOMPARE(PasswordCheckPool::instance()->maxThreadCount(), PasswordCheckPool::maxThreadCount());
        // A wrong password is refused only after the whole derivation, so the wait needs the
        // longer limit.
        const QSharedPointer<LoginResponse> response = asLoginResponse(waitForLogin(client, SlowCheckTimeoutMs));
        QVERIFY(response);
        QCOMPARE(response->status(), LoginResponseStatus(LoginResponseStatus::InvalidPasswordError));
    }

    void userChangedDuringTheCheck_data()
    {
        // Read in userChangedDuringTheCheck(): 0 deletes the user, 1 suspends it, 2 stores another
        // password, 3 stores a new value for the same password.
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("status");
        QTest::newRow("deleted") << 0 << int(LoginResponseStatus::NoSuchUserError);
        QTest::newRow("suspended") << 1 << int(LoginResponseStatus::AccountIsNotActiveError);
        QTest::newRow("password changed") << 2 << int(LoginResponseStatus::InvalidPasswordError);
        // The value the check began with is gone, but the password is still right. The login must
        // be judged by the new value and not fail merely because the row changed.
        QTest::newRow("value remade, same password") << 3 << int(LoginResponseStatus::Success);
    }
    void userChangedDuringTheCheck()
    {
        QFETCH(int, change);
        QFETCH(int, status);
        ProcessorFixture fixture;
        QVERIFY(openWithPassword(fixture, SlowIterations));
        Connection *connection = nullptr;
        LoopbackProtocolClient *client = fixture.connectClient(&connection);
        QVERIFY(client);
        client->send(loginRequest(10, "u1", testPassword()));
        // The routine under the connection shows that the login has begun, so the change below
        // falls within it. A change made earlier would only test an ordinary login.
        QVERIFY(LoopbackProtocolClient::waitUntil(
            [&] { return connection->findChild<LoginViaLocalDatabaseRoutine *>() != nullptr; },
            LoopbackProtocolClient::DefaultTimeoutMs));
        // The derivation runs: the main thread changes the user meanwhile.
        UserEngine *users = fixture.engine()->userEngine();
        // Copied before the change, because a deleted user can no longer be looked up and the id
        // is needed for the session count at the end.
        const User user = users->findUserByUserName(QStringLiteral("u1"));
        // Only case 2 takes another password. New values are made with TestIterations, so a check
        // against them is short.
        const QString password = change == 2 ? QStringLiteral("another one") : testPassword();
        if (change == 0)
            users->deleteUser(user.userId());
        else
            users->updateUser(User(user.userId(), user.userName(),
                                   change == 1
                                       ? user.passwordHash()
                                       : PasswordHash::make(User::passwordHashFromPassword(password), TestIterations),
                                   change == 1 ? UserStatus::Suspended : user.status(), user.isAdmin(),
                                   user.properties(), user.createdUtcMillis(), user.lastModifiedUtcMillis() + 1));
        const QList<Message> replies = waitForLogin(client, SlowCheckTimeoutMs);
        const QSharedPointer<LoginResponse> response = asLoginResponse(replies);
        QVERIFY(response);
        QCOMPARE(response->status(), LoginResponseStatus(LoginResponseStatus::Value(status)));
        // Status 0 is the success case, which leaves one session; a refusal must leave none.
        QCOMPARE(fixture.sessions().pool()->userSessionsByUserId(user.userId()).size(), status == 0 ? 1 : 0);
    }

    // handle() puts off the work to a later turn of the event loop. If the connection goes in
    // between, the step must not run, since it would use a deleted connection.
    void closedBeforeTheDeferredStep()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(1));
        Connection *connection = nullptr;
        LoopbackProtocolClient *client = fixture.connectClient(&connection);
        QVERIFY(client);
        QPointer<Connection> watched(connection);
        // The handler as the dispatch calls it, and the connection gone before
        // the event loop runs again.
        network_message_processor_impl::LoginRequestHandler::handle(loginRequest(7, "u1", testPassword()),
                                                                    fixture.server(), connection);
        // The guard is a child of the connection and so is destroyed with it. Its end is the sign
        // that the put-off step has been called off.
        const QPointer<LoginRoutineGuard> guard(connection->findChild<LoginRoutineGuard *>());
        QVERIFY(guard);
        connection->deleteLater();
        // Sends only the deferred deletes. processEvents() in this place could run the login's
        // step first, while the connection still exists, and miss the case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!watched);
        QVERIFY(!guard);
        // Gives the put-off step its turn: if it had outlived the connection, it would run here.
        QCoreApplication::processEvents();
        QCOMPARE(fixture.sessions().pool()->userSessionsByUserId(1).size(), 0);
    }

    // Here the derivation already runs on another thread when the connection goes. It cannot be
    // called back, so only its result can be dropped.
    void closedDuringTheCheck()
    {
        ProcessorFixture fixture;
        QVERIFY(openWithPassword(fixture, SlowIterations));
        Connection *connection = nullptr;
        LoopbackProtocolClient *client = fixture.connectClient(&connection);
        QVERIFY(client);
        QPointer<Connection> watched(connection);
        client->send(loginRequest(8, "u1", testPassword()));
        QPointer<LoginViaLocalDatabaseRoutine> routine;
        QVERIFY(LoopbackProtocolClient::waitUntil(
            [&] {
                // Assigned inside the condition, so that the routine found is at hand when the
                // wait ends. It is a QPointer, since the routine must go with its connection.
                routine = connection->findChild<LoginViaLocalDatabaseRoutine *>();
                return !routine.isNull();
            },
            LoopbackProtocolClient::DefaultTimeoutMs));
        // Closed from the client's side while the slow derivation is still under way.
        QVERIFY(fixture.sessions().disconnect(client));
        QVERIFY(ProcessorFixture::waitUntilDeleted(watched));
        QVERIFY(!routine);
        // The derivation ends after its receiver: its result is dropped.
        PasswordCheckPool::waitForDone();
        // waitForDone() waits for the worker threads only. A result sent back to the main thread
        // would still be in the event queue, so the events have to run before the count of
        // sessions means anything.
        QCoreApplication::processEvents();
        QCOMPARE(fixture.sessions().pool()->userSessionsByUserId(1).size(), 0);
    }
};

// Makes the class known to the test registry, whose header the file includes for this.
TOLVAR_TEST_CLASS(LoginViaLocalDatabaseTest)
#include "tst_login_via_local_database.moc"
