/*
 * Checks the presence others see for a user, both as a computed value and as events on the wire.
 * The rule test sets up one user's sessions and asks the manager for the result directly. The
 * other presence tests log users in over loopback connections, change something, run the
 * zero-delay timers so that pending announcements go out, and then take the events each client
 * received. Taking empties the client's list, so each comparison covers just what came since the
 * one before. The last test looks at the log line for an unknown session id.
 */
#include "manager_test_util.h"

#include "client_server_protocol/presence_status_changed_event.h"
#include "client_server_protocol/user_session_id_hash.h"
#include "engine/user_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/presence_status_manager.h"

#include <QTest>

#include <map>

using client_server_protocol::NetworkMessageType;
using client_server_protocol::PresenceStatusChangedEvent;
using namespace tolvar_server_core_test;

// QTest columns and QFETCH carry values through Qt's meta-type system, so a custom column type
// must be declared, at global scope, before its first use.
Q_DECLARE_METATYPE(PresenceStatus)

namespace {

// Builds the text of an event whose map holds this one user. Comparing whole texts therefore also
// fails when an announcement names a further user or another status.
QString presence(qint64 userId, PresenceStatus status)
{
    client_server_protocol_impl::PresenceStatusMap statuses;
    statuses.insert(userId, status);
    return PresenceStatusChangedEvent(statuses).toString();
}

// Takes the presence events out of the client's received messages. Tests also call it and drop the
// result, to start the next step from an empty list.
QStringList presences(const BoundClient &bound)
{
    return takeEvents(bound, NetworkMessageType::PresenceStatusChangedEvent);
}

// Selects which room lists of the session's intercom summary a rule row fills; None leaves the
// summary as the session was created.
enum class Intercom { None, Listener, Talker, VideoOnly };

} // namespace

// The enum lives in the unnamed namespace, while the macro specializes a Qt template and has to
// stand at global scope, hence its place after the closing brace.
Q_DECLARE_METATYPE(Intercom)

// The presence others see for a user, computed from his sessions over real
// connections and announced to the users who may see it.
class PresenceStatusManagerTest : public QObject {
    Q_OBJECT

private slots:
    // The rows spell out a precedence. A chosen BusyWorking or Sleeping stands whatever the
    // sessions do; otherwise an idle or unconnected session gives Away; otherwise listening or
    // talking gives BusyMeeting; what remains is Available.
    void rule_data()
    {
        QTest::addColumn<PresenceStatus>("chosen");
        QTest::addColumn<bool>("idle");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<Intercom>("intercom");
        QTest::addColumn<PresenceStatus>("expected");

        // Undefined marks a row in which the user chose nothing; rule() then makes no
        // setPresenceStatus call.
        const PresenceStatus none = PresenceStatus::Undefined;
        // The explicit PresenceStatus(...) matters: QTest checks each streamed value's type
        // against its column, and the bare enumerator is not a PresenceStatus object.
        QTest::newRow("connected") << none << false << true << Intercom::None
                                   << PresenceStatus(PresenceStatus::Available);
        QTest::newRow("idle") << none << true << true << Intercom::None << PresenceStatus(PresenceStatus::Away);
        QTest::newRow("no connection") << none << false << false << Intercom::None
                                       << PresenceStatus(PresenceStatus::Away);
        QTest::newRow("listener") << none << false << true << Intercom::Listener
                                  << PresenceStatus(PresenceStatus::BusyMeeting);
        QTest::newRow("talker") << none << false << true << Intercom::Talker
                                << PresenceStatus(PresenceStatus::BusyMeeting);
        // Video alone is no meeting: with neither a listening nor a talking room the user stays
        // Available.
        QTest::newRow("video only") << none << false << true << Intercom::VideoOnly
                                    << PresenceStatus(PresenceStatus::Available);
        // Idle is weighed before the intercom, so a user who left a meeting running shows as Away
        // and not as BusyMeeting.
        QTest::newRow("idle listener") << none << true << true << Intercom::Listener
                                       << PresenceStatus(PresenceStatus::Away);
        // The three rows with this choice vary idleness, connection and intercom in turn, and none
        // of them may displace it.
        const PresenceStatus busy = PresenceStatus::BusyWorking;
        QTest::newRow("busy idle") << busy << true << true << Intercom::None << busy;
        QTest::newRow("busy without connection") << busy << false << false << Intercom::None << busy;
        QTest::newRow("busy listener") << busy << false << true << Intercom::Listener << busy;
        const PresenceStatus sleeping = PresenceStatus::Sleeping;
        QTest::newRow("sleeping") << sleeping << false << true << Intercom::None << sleeping;
        // Choosing Available does not pin it the way BusyWorking is pinned: the talker still
        // becomes BusyMeeting.
        QTest::newRow("chose available") << PresenceStatus(PresenceStatus::Available) << false << true
                                         << Intercom::Talker << PresenceStatus(PresenceStatus::BusyMeeting);
    }
    // Runs one row against a single user: no session first, then the choice, then a session with
    // the row's connection, idle flag and intercom, and last a second session that must not alter
    // the result.
    void rule()
    {
        QFETCH(PresenceStatus, chosen);
        QFETCH(bool, idle);
        QFETCH(bool, connected);
        QFETCH(Intercom, intercom);
        QFETCH(PresenceStatus, expected);

        SessionFixture fixture;
        QVERIFY(fixture.open(1));
        PresenceStatusManager *manager = fixture.server().server()->presenceStatusManager();
        // Without a session the user is Offline; this is read before the row's choice is made.
        QCOMPARE(manager->calculateFinalPresenceStatus(1).name(), PresenceStatus(PresenceStatus::Offline).name());
        // The choice is made while the user has no session, so the rows that expect it to stand
        // also show that it belongs to the user and outlives the lack of sessions.
        if (chosen != PresenceStatus::Undefined)
            manager->setPresenceStatus(1, chosen);
        // A session made through the pool has no connection of its own. The rows without one
        // simply leave it unbound.
        UserSession *session = fixture.pool()->createUserSession(1, ClientOsType::Windows, QString(), false);
        if (connected)
            QVERIFY(fixture.bind(session));
        session->setIdleState(idle);
        const QVector<qint64> room {1};
        // After the user id come four room lists: listening, talking, and two that the video-only
        // case fills together.
        switch (intercom) {
        case Intercom::None:
            break;
        case Intercom::Listener:
            session->setUserIntercomSummary(UserIntercomSummary(1, room, {}, {}, {}));
            break;
        case Intercom::Talker:
            session->setUserIntercomSummary(UserIntercomSummary(1, {}, room, {}, {}));
            break;
        case Intercom::VideoOnly:
            session->setUserIntercomSummary(UserIntercomSummary(1, {}, {}, room, room));
            break;
        }
        QCOMPARE(manager->calculateFinalPresenceStatus(1).name(), expected.name());
        // A second session that is neither idle nor connected changes
        // nothing when the first one counts.
        fixture.pool()->createUserSession(1, ClientOsType::LinuxDesktop, QString(), false)->setIdleState(true);
        // Where the first session is itself idle or unconnected, neither session counts and the
        // answer stays Away; in the "connected" row the first alone keeps it Available.
        QCOMPARE(manager->calculateFinalPresenceStatus(1).name(), expected.name());
    }

    // Walks user 1 through Available, Away, BusyWorking and Offline, then user 5 through a mobile
    // login and disconnect. The order matters, as each step expects exactly the event that follows
    // from the state the previous one left.
    void publishedOnChange()
    {
        SessionFixture fixture;
        QVERIFY(fixture.open(5));
        // User 3 shares a room with user 1; user 4, an administrator, none.
        fixture.addRoom(1, {1, 3});
        const LoggedIn mate = logInConnected(fixture, 3);
        const LoggedIn admin = logInConnected(fixture, 4);
        QVERIFY(mate.session && admin.session);
        // The observers' own logins cause announcements too. They are sent and thrown away here,
        // so that the first comparison starts with user 1's login.
        runZeroDelayTimers();
        presences(mate.bound);
        presences(admin.bound);
        // Gives the common list when both observers heard the same. Otherwise it returns a list
        // starting with "differ:", which matches no expected value, not even the empty list, and
        // shows both sides in the failure message.
        const auto both = [&] {
            const QStringList ofMate = presences(mate.bound);
            const QStringList ofAdmin = presences(admin.bound);
            return ofMate == ofAdmin ? ofMate : QStringList {QStringLiteral("differ:")} + ofMate + ofAdmin;
        };

        LoggedIn user1 = logInConnected(fixture, 1);
        QVERIFY(user1.session);
        runZeroDelayTimers();
        QCOMPARE(both(), QStringList {presence(1, PresenceStatus::Available)});

        user1.session->setIdleState(true);
        runZeroDelayTimers();
        QCOMPARE(both(), QStringList {presence(1, PresenceStatus::Away)});

        PresenceStatusManager *manager = fixture.server().server()->presenceStatusManager();
        // Setting the same status twice before the timers run must yield one event, not two.
        manager->setPresenceStatus(1, PresenceStatus::BusyWorking);
        manager->setPresenceStatus(1, PresenceStatus::BusyWorking);
        runZeroDelayTimers();
        QCOMPARE(both(), QStringList {presence(1, PresenceStatus::BusyWorking)});
        QCOMPARE(manager->finalPresenceStatus(1).name(), PresenceStatus(PresenceStatus::BusyWorking).name());

        // A second, unconnected session comes and goes unseen.
        delete fixture.pool()->createUserSession(1, ClientOsType::LinuxDesktop, QString(), false);
        runZeroDelayTimers();
        // The chosen BusyWorking holds before, during and after the short-lived session, so there
        // is no change to tell.
        QCOMPARE(both(), QStringList());

        // The last session's end: Offline.
        QVERIFY(fixture.disconnect(user1.bound.client));
        // The server notices the closed connection through its event loop, so the test waits until
        // the session is gone before it runs the timers.
        QTRY_VERIFY(fixture.pool()->userSessionsByUserId(1).isEmpty());
        runZeroDelayTimers();
        // BusyWorking was never withdrawn, yet Offline is announced: without any session the
        // choice no longer decides.
        QCOMPARE(both(), QStringList {presence(1, PresenceStatus::Offline)});

        // A mobile session kept after its last connection is Away.
        LoggedIn phone = logInConnected(fixture, 5, ClientOsType::Android, QStringLiteral("fcm"));
        QVERIFY(phone.session);
        runZeroDelayTimers();
        // User 5 is not in room 1, so user 3 must hear nothing of him; the administrator's events
        // are checked step by step and user 3's once at the end.
        QCOMPARE(presences(admin.bound), QStringList {presence(5, PresenceStatus::Available)});
        QVERIFY(fixture.disconnect(phone.bound.client));
        runZeroDelayTimers();
        // The session survives its connection, which is what separates Away here from Offline
        // above.
        QCOMPARE(fixture.pool()->userSessionsByUserId(5).size(), 1);
        QCOMPARE(presences(admin.bound), QStringList {presence(5, PresenceStatus::Away)});
        QCOMPARE(presences(mate.bound), QStringList());

        // Read first, published later only against what was read.
        QCOMPARE(manager->finalPresenceStatus(2).name(), PresenceStatus(PresenceStatus::Offline).name());
    }

    // Who hears of user 1's change: those who share a room with him (he
    // too) and every administrator, also after an administrator's flag
    // changed since the last announcement. Users 1 and 3 share room 1; 2 and
    // 4 are administrators, 5 is neither; all are connected.
    void audience_data()
    {
        // A change is a verb and a user id split by a space, such as "demote 4"; the empty string
        // means no change.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QList<qint64>>("hearing");
        // Users 1 and 3 hear through the room, 2 and 4 as administrators; user 5 has neither
        // ground.
        QTest::newRow("as stored") << QString() << QList<qint64> {1, 2, 3, 4};
        QTest::newRow("administrator 4 demoted") << "demote 4" << QList<qint64> {1, 2, 3};
        QTest::newRow("user 5 promoted") << "promote 5" << QList<qint64> {1, 2, 3, 4, 5};
        QTest::newRow("administrator 7 created outside the room") << "create 7" << QList<qint64> {1, 2, 3, 4, 7};
        QTest::newRow("administrator 2 deleted") << "delete 2" << QList<qint64> {1, 3, 4};
    }
    // Logs everybody in, applies the row's change, clears what was heard so far, then changes user
    // 1's status and collects the ids of the clients that got exactly that event.
    void audience()
    {
        QFETCH(QString, change);
        QFETCH(QList<qint64>, hearing);
        SessionFixture fixture;
        QVERIFY(fixture.open(5));
        fixture.addRoom(1, {1, 3});
        std::map<qint64, LoggedIn> clients;
        for (const qint64 userId : {1, 2, 3, 4, 5}) {
            clients[userId] = logInConnected(fixture, userId);
            QVERIFY(clients[userId].session);
        }
        // Lets the login announcements go out before the change, so an audience worked out for
        // them would already be outdated when user 1's status changes.
        runZeroDelayTimers();
        UserEngine *users = fixture.engine()->userEngine();
        // Copies the user with another administrator flag and a change time one millisecond later,
        // leaving all other fields as stored.
        const auto withAdminFlag = [](const User &user, bool isAdmin) {
            return User(user.userId(), user.userName(), user.passwordHash(), user.status(), isAdmin, user.properties(),
                        user.createdUtcMillis(), user.lastModifiedUtcMillis() + 1);
        };
        // "demote 4" gives 4. The empty change gives 0, which is not used because no branch below
        // matches.
        const qint64 subject = change.section(QLatin1Char(' '), 1).toLongLong();
        if (change.startsWith(QLatin1String("demote")) || change.startsWith(QLatin1String("promote"))) {
            users->updateUser(withAdminFlag(users->findUserByUserId(subject), change.startsWith("promote")));
        } else if (change.startsWith(QLatin1String("create"))) {
            users->createUser(withAdminFlag(storage_test::makeUser(subject, QStringLiteral("u7")), true));
            // Out of the room that adds every new user.
            fixture.engine()->userToRoomRelationEngine()->deleteUserToRoomRelationByUserIdAndRoomId(subject, 1);
            clients[subject] = logInConnected(fixture, subject);
            QVERIFY(clients[subject].session);
        } else if (change.startsWith(QLatin1String("delete"))) {
            // The deleted user's client leaves the map as well, so it is not asked later what it
            // heard.
            users->deleteUser(subject);
            clients.erase(subject);
        }
        // Logins and changes above may have caused events of their own; they are sent and emptied
        // out before the one under test.
        runZeroDelayTimers();
        for (auto &client : clients)
            presences(client.second.bound);

        fixture.server().server()->presenceStatusManager()->setPresenceStatus(1, PresenceStatus::BusyWorking);
        runZeroDelayTimers();
        // The map is walked in ascending user id, so this list can be compared directly with the
        // row's ascending ids.
        QList<qint64> heard;
        for (auto &client : clients) {
            if (presences(client.second.bound).contains(presence(1, PresenceStatus::BusyWorking)))
                heard << client.first;
        }
        QCOMPARE(heard, hearing);
    }

    // The id is a secret: the line names the session by its hash.
    void unknownSessionIdLogsItsHash()
    {
        SessionFixture fixture;
        QVERIFY(fixture.open(1));
        Connection *connection = nullptr;
        auto client = fixture.server().connectClient(&connection);
        QVERIFY(client);
        test_support::LogCapture capture;
        // No session was created, so no id can be found, whatever its bytes.
        const QByteArray id(32, 's');
        connection->setUserSessionId(id);
        const auto lines = capture.matching(QStringLiteral("UserSession not found by userSessionId"));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().message.contains(QLatin1String(client_server_protocol::userSessionIdHash(id).toHex())));
        // In hex the id would read as "73" thirty-two times, 's' being 0x73; that run must not
        // appear in the line.
        QVERIFY(!lines.first().message.contains(QLatin1String(id.toHex())));
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its generated .moc has to be included
// here, after the class definition.
TOLVAR_TEST_CLASS(PresenceStatusManagerTest)
#include "tst_presence_status_manager.moc"
