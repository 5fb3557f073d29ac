/*
 * Tests three reactions of the server to changes: a user's devices being told of his sessions,
 * intercom summaries being cut to the rooms and rights that remain, and forced password changes
 * being lifted when the right to change passwords is withdrawn. Each test prepares users, rooms
 * and sessions in a fixture and then changes the pool or the engine. It compares the messages
 * clients received, the signals the pool emitted or the users as stored. Session announcements
 * arrive through the event loop and are waited for, while the summary and flag tests read their
 * results straight after the change.
 */
#include "server_core_testing/session_fixture.h"

#include "client_server_protocol/server_error_event.h"
#include "client_server_protocol/user_session_created_event.h"
#include "client_server_protocol/user_session_deleted_event.h"
#include "client_server_protocol/user_session_info_updated_event.h"
#include "engine/server_property_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "permission_watchers/room_permission_flag.h"
#include "test_support/test_registry.h"
#include "vudov_core/arg_map.h"

#include <QTest>

using EngineChange = std::function<void(Engine *)>;
// Lets a data row carry the change itself as a function, which the test then calls with its own
// engine.
Q_DECLARE_METATYPE(EngineChange)
Q_DECLARE_METATYPE(GlobalPermissions)

using namespace client_server_protocol;
using permission_watchers_impl::RoomPermissionFlag;
using tolvar_server_core_test::denying;
using tolvar_server_core_test::denyInRoom;
using tolvar_server_core_test::PoolSignalRecorder;
using tolvar_server_core_test::SessionFixture;

namespace {

// What the client heard of sessions; the UDP key also comes to a new session.
QStringList sessionTexts(const LoopbackProtocolClient &client)
{
    // The messages are read and not taken, so the list grows through a test and the expected sizes
    // are running totals.
    QStringList texts;
    for (const auto &message : client.messages()) {
        // The UDP keys, and the presence manager's announcements beside them.
        if (message->type() != NetworkMessageType::UdpCryptKeyChangedEvent
            && message->type() != NetworkMessageType::PresenceStatusChangedEvent)
            texts << message->toString();
    }
    return texts;
}

GlobalPermissions changePassword(PermissionState state)
{
    // The password right is the fourth of the global flags.
    ArgMap map;
    // Only this key is set, so all other global flags stay absent from the resulting permissions.
    map.setInt8(4, state.value());
    return GlobalPermissions::fromByteArray(map.toByteArray());
}

// Every room in every direction, whatever the user may do there.
UserIntercomSummary everywhere(qint64 userId, const QVector<qint64> &roomIds)
{
    // The four lists after the user id are the directions, listening first and talking second;
    // giving all four the same rooms makes any cut visible.
    return UserIntercomSummary(userId, roomIds, roomIds, roomIds, roomIds);
}

} // namespace

// A user's devices hear of each other's sessions over real connections, one
// event-loop turn after the change.
class UserSessionInfoWatcherTest : public QObject {
    Q_OBJECT

private slots:
    // Follows the desktop's running count of session messages: 2 after its own login, 4 after the
    // phone's, 5 when the phone disconnects, 6 when the phone's session ends and 7 after a session
    // that lived less than a turn.
    void announcesTheUsersSessionsToHisConnections()
    {
        SessionFixture fixture;
        QVERIFY(fixture.open(1));
        // As login does: the connection exists, the session is made and bound
        // in one turn.
        const auto logIn = [&](ClientOsType osType, const QString &token,
                               std::unique_ptr<LoopbackProtocolClient> *client) {
            Connection *connection = nullptr;
            *client = fixture.server().connectClient(&connection);
            // The cast gives both returns the type UserSession *. A lambda without a stated return
            // type cannot deduce one from a plain nullptr and a pointer.
            if (!*client)
                return static_cast<UserSession *>(nullptr);
            connection->setClientProtocolVersion(21);
            // The session has to exist before its id is set on the connection, because the
            // connection looks it up by that id.
            UserSession *session = fixture.pool()->createUserSession(1, osType, token, false);
            connection->setUserSessionId(session->userSessionId());
            return session;
        };
        std::unique_ptr<LoopbackProtocolClient> desktop;
        UserSession *first = logIn(ClientOsType::Windows, QString(), &desktop);
        QVERIFY(first);
        // Taken after binding. The created event is sent a turn later and so already carries the
        // bound state, which is why the same info is expected in both the created and the updated
        // event.
        const UserSessionInfo firstInfo = first->userSessionInfo();
        QTRY_COMPARE(sessionTexts(*desktop).size(), 2);

        // A second device, which keeps its session for its push token.
        std::unique_ptr<LoopbackProtocolClient> phone;
        UserSession *second = logIn(ClientOsType::Android, QStringLiteral("fcm"), &phone);
        QVERIFY(second);
        const UserSessionInfo secondInfo = second->userSessionInfo();
        // Guards the later check: an address that was zero from the start would make the zero
        // after the disconnect meaningless.
        QVERIFY(secondInfo.clientIpV4Address() != 0);
        QTRY_COMPARE(sessionTexts(*desktop).size(), 4);
        // The phone hears of its own session only, as the desktop's had been announced before the
        // phone was there.
        QTRY_COMPARE(sessionTexts(*phone).size(), 2);

        const int before = fixture.connectionPool()->connectionCount();
        phone->disconnectFromHost();
        QTRY_COMPARE(fixture.connectionPool()->connectionCount(), before - 1);
        // The session object outlives its connection, so its info can be read again, now with the
        // client's address cleared.
        const UserSessionInfo detachedInfo = second->userSessionInfo();
        QCOMPARE(detachedInfo.clientIpV4Address(), quint32(0));
        QTRY_COMPARE(sessionTexts(*desktop).size(), 5);

        // The hash is copied first, since the session is destroyed on the next line and the
        // deleted event names it by this hash.
        const QByteArray secondHash = second->userSessionIdHash();
        delete second;
        QTRY_COMPARE(sessionTexts(*desktop).size(), 6);
        // Gone before its announcement: only its end is told.
        UserSession *brief = fixture.pool()->createUserSession(1, ClientOsType::LinuxDesktop, QString(), false);
        const QByteArray briefHash = brief->userSessionIdHash();
        delete brief;
        // One message more and not two, as no created event may precede the deletion.
        QTRY_COMPARE(sessionTexts(*desktop).size(), 7);
        // The count is already reached; the pause gives a surplus message time to arrive, so that
        // the exact comparison below would catch it.
        QTest::qWait(50);

        QCOMPARE(sessionTexts(*desktop),
                 (QStringList {
                     UserSessionCreatedEvent(firstInfo).toString(), UserSessionInfoUpdatedEvent(firstInfo).toString(),
                     UserSessionCreatedEvent(secondInfo).toString(), UserSessionInfoUpdatedEvent(secondInfo).toString(),
                     UserSessionInfoUpdatedEvent(detachedInfo).toString(),
                     UserSessionDeletedEvent(secondHash).toString(), UserSessionDeletedEvent(briefHash).toString()}));
        // The phone left before the deletions, so its list still ends with its own login.
        QCOMPARE(sessionTexts(*phone), (QStringList {UserSessionCreatedEvent(secondInfo).toString(),
                                                     UserSessionInfoUpdatedEvent(secondInfo).toString()}));
    }
};

// Intercom summaries follow membership and the intercom rights; users 1 and
// 2 share the public room 1, user 3 is alone in room 2. Every session starts
// with rooms 1, 2 and 3 in each direction, so that a re-filter shows. User 2
// is an administrator, whom no permission restricts.
class UsersIntercomPermissionsChangeWatcherTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a change, the pool signals it must raise and the three users' summaries
    // afterwards. The starting rooms go beyond the memberships on purpose: a summary that still
    // lists room 3 was not re-filtered.
    void refiltersTheSessionsTheChangeConcerns_data()
    {
        QTest::addColumn<EngineChange>("change");
        QTest::addColumn<QStringList>("poolSignals");
        QTest::addColumn<QStringList>("summaries");

        // What the summaries look like when nothing touched them, ordered by user id.
        const QStringList untouched {everywhere(1, {1, 2, 3}).toString(), everywhere(2, {1, 2, 3}).toString(),
                                     everywhere(3, {1, 2, 3}).toString()};
        // User 3 now belongs to rooms 1 and 2, so {1, 2, 3} shrinks to {1, 2}. The other members
        // of room 1 keep even the rooms they are not in.
        QTest::newRow("user 3 joins room 1") << EngineChange([](Engine *engine) {
            engine->userToRoomRelationEngine()->createUserToRoomRelation(engine_test::member(3, 1));
        }) << QStringList {"intercom: 3"} << QStringList {untouched[0], untouched[1], everywhere(3, {1, 2}).toString()};
        // Room 1 was his only room, so every direction becomes empty, administrator or not: the
        // flag lifts permissions but does not replace membership.
        QTest::newRow("user 2 leaves room 1") << EngineChange([](Engine *engine) {
            engine->userToRoomRelationEngine()->deleteUserToRoomRelationByUserIdAndRoomId(2, 1);
        }) << QStringList {"intercom: 2"} << QStringList {untouched[0], everywhere(2, {}).toString(), untouched[2]};
        // A permission change that touches no intercom right must not start a re-filter, so there
        // is no signal and room 3 stays listed.
        QTest::newRow("screen sharing denied") << EngineChange([](Engine *engine) {
            engine->serverPropertyEngine()->setBasicPublicRoomPermissions(denying({RoomPermissionFlag::ShareScreen}));
        }) << QStringList {} << untouched;
        // A server-wide right concerns all three sessions. Users 1 and 3 lose talking and keep
        // their own room in the other directions; user 2 keeps talking in room 1 but still loses
        // rooms 2 and 3.
        QTest::newRow("talk denied in public rooms") << EngineChange([](Engine *engine) {
            engine->serverPropertyEngine()->setBasicPublicRoomPermissions(denying({RoomPermissionFlag::IntercomTalk}));
        }) << QStringList {"intercom: 1", "intercom: 2", "intercom: 3"}
                                                     << QStringList {
                                                            UserIntercomSummary(1, {1}, {}, {1}, {1}).toString(),
                                                            everywhere(2, {1}).toString(),
                                                            UserIntercomSummary(3, {2}, {}, {2}, {2}).toString()};
        // A right of one room concerns only its members, so user 3's session gives no signal and
        // keeps its starting rooms.
        QTest::newRow("talk denied in room 1 itself")
            << EngineChange([](Engine *engine) { denyInRoom(engine, 1, {RoomPermissionFlag::IntercomTalk}); })
            << QStringList {"intercom: 1", "intercom: 2"}
            << QStringList {UserIntercomSummary(1, {1}, {}, {1}, {1}).toString(), everywhere(2, {1}).toString(),
                            untouched[2]};
    }
    // Creates one unconnected session per user with the oversized summary, applies the change and
    // compares signals and summaries.
    void refiltersTheSessionsTheChangeConcerns()
    {
        QFETCH(EngineChange, change);
        QFETCH(QStringList, poolSignals);
        QFETCH(QStringList, summaries);
        SessionFixture fixture;
        QVERIFY(fixture.open(3));
        fixture.addRoom(1, {1, 2});
        fixture.addRoom(2, {3});
        QList<UserSession *> sessions;
        for (qint64 userId = 1; userId <= 3; ++userId) {
            sessions << fixture.pool()->createUserSession(userId, ClientOsType::Windows, QString(), false);
            sessions.last()->setUserIntercomSummary(everywhere(userId, {1, 2, 3}));
        }
        // Created after the summaries are set, so that the setup's own signals are not recorded.
        PoolSignalRecorder recorder(fixture.pool());
        change(fixture.engine());
        // Read without running the event loop, so the re-filter has to happen inside the engine
        // call.
        QStringList lines = recorder.lines();
        // The server-wide changes walk the sessions in hash order.
        lines.sort();
        QCOMPARE(lines, poolSignals);
        QStringList actual;
        // The sessions were added in ascending user id, which is the order of the expected
        // summaries.
        for (UserSession *session : sessions)
            actual << session->userIntercomSummary().toString();
        QCOMPARE(actual, summaries);
    }

    // The client hears of the new permissions before the summary updates
    // they cause, so that it reads the updates under the rights they follow.
    void permissionChangeReachesClientsBeforeTheSummariesItCuts()
    {
        SessionFixture fixture;
        QVERIFY(fixture.open(2));
        fixture.addRoom(1, {1, 2});
        UserSession *session = fixture.pool()->createUserSession(1, ClientOsType::Windows, QString(), false);
        session->setUserIntercomSummary(everywhere(1, {1}));
        LoopbackProtocolClient *client = nullptr;
        Connection *connection = fixture.bind(session, &client);
        QVERIFY(connection);
        // As after a handshake: events go to clients of a known version.
        connection->setClientProtocolVersion(21);
        // The UDP key arrives some time after binding. Waiting for it lets the first marker clear
        // away the setup traffic.
        QTRY_VERIFY(!session->udpCryptKey().isEmpty());
        // What the client heard before a marker sent now, taken from it.
        const auto untilMarker = [&] {
            const ServerErrorEvent marker(QStringLiteral("marker"));
            connection->sendToClient(marker);
            // Declared outside the predicate, because the position found on its last run is needed
            // once the wait is over.
            int index = -1;
            const auto arrived = [&] {
                for (index = 0; index < client->messages().size(); ++index) {
                    if (client->messages().at(index)->toString() == marker.toString())
                        return true;
                }
                return false;
            };
            // With the marker at index 2 the first two messages are returned. All messages are
            // taken, marker included, so the next call starts afresh; a timeout gives an empty
            // list, which fails the final comparison.
            return QTest::qWaitFor(arrived, LoopbackProtocolClient::DefaultTimeoutMs)
                       ? client->takeMessages().mid(0, index)
                       : QList<QSharedPointer<NetworkMessage>>();
        };
        // The result is dropped: this call only empties the client before the change.
        untilMarker();

        // User 1 is no administrator and had room 1 in his talking list, so this one change causes
        // both the permission event and a summary update.
        fixture.engine()->serverPropertyEngine()->setBasicPublicRoomPermissions(
            denying({RoomPermissionFlag::IntercomTalk}));
        // Only the two types in question are kept, in order of arrival, so unrelated events cannot
        // disturb the comparison.
        QStringList heard;
        for (const auto &message : untilMarker()) {
            if (message->type() == NetworkMessageType::BasicPublicRoomPermissionsChangedEvent
                || message->type() == NetworkMessageType::UserIntercomSummaryUpdatedEvent)
                heard << message->type().name();
        }
        QCOMPARE(heard, (QStringList {"BasicPublicRoomPermissionsChangedEvent", "UserIntercomSummaryUpdatedEvent"}));
    }
};

// Withdrawing the password right from everybody clears the forced-change
// flags; users 1 and 3 carry it, user 2 does not.
class CanUsersChangePasswordChangeWatcherTest : public QObject {
    Q_OBJECT

private slots:
    // The flags are to be cleared only on a change to Denied from something else; granting the
    // right, or changing another one, leaves them alone.
    void clearsTheFlagsOnlyWhenTheRightIsWithdrawn_data()
    {
        QTest::addColumn<GlobalPermissions>("before");
        QTest::addColumn<GlobalPermissions>("after");
        QTest::addColumn<bool>("cleared");
        const GlobalPermissions denied = changePassword(PermissionState::Denied);
        const GlobalPermissions granted = changePassword(PermissionState::Granted);
        // Sets key 2 and leaves key 4 out. Going from a granted password right to an absent one
        // must therefore not count as a withdrawal.
        ArgMap noPublicRooms;
        noPublicRooms.setInt8(2, PermissionState(PermissionState::Denied).value());
        QTest::newRow("granted to denied") << granted << denied << true;
        // An empty GlobalPermissions tells the test to store nothing first, so the right is denied
        // without an earlier stored value.
        QTest::newRow("never stored to denied") << GlobalPermissions() << denied << true;
        QTest::newRow("denied to granted") << denied << granted << false;
        QTest::newRow("another right") << granted << GlobalPermissions::fromByteArray(noPublicRooms.toByteArray())
                                       << false;
    }
    // Gives the users mixed flags, stores the earlier permissions, then changes them while
    // recording engine events, and compares every user with a snapshot taken just before.
    void clearsTheFlagsOnlyWhenTheRightIsWithdrawn()
    {
        QFETCH(GlobalPermissions, before);
        QFETCH(GlobalPermissions, after);
        QFETCH(bool, cleared);
        SessionFixture fixture;
        QVERIFY(fixture.open(3));
        UserEngine *users = fixture.engine()->userEngine();
        User second = users->findUserByUserId(2);
        UserProperties unforced = second.properties();
        unforced.setIsUserForcedToChangeItsPassword(false);
        // Takes the flag from user 2 so that one user has nothing to clear; he must come through
        // without even a new change time.
        users->updateUser(User(2, second.userName(), second.passwordHash(), second.status(), second.isAdmin(), unforced,
                               second.createdUtcMillis(), second.lastModifiedUtcMillis()));
        if (before != GlobalPermissions())
            fixture.engine()->serverPropertyEngine()->setBasicGlobalPermissions(before);
        UserSession *session = fixture.pool()->createUserSession(1, ClientOsType::Windows, QString(), false);
        // Taken after all preparation, so any later difference stems from the permission change.
        const UserList stored = users->selectAllUsers();
        engine_test::EventRecorder recorder;
        // Connected only now, so the updates made while preparing are not counted.
        connect(fixture.engine(), &Engine::engineEvent, &recorder, &engine_test::EventRecorder::record);

        fixture.engine()->serverPropertyEngine()->setBasicGlobalPermissions(after);
        // The updates happen inside the property's announcement, so the
        // recorder, connected after the watcher, hears them first.
        QStringList updatedIds;
        for (int i = 0; i < recorder.count(); ++i) {
            // Each recorded event must be a user update or the property change itself; any other
            // kind fails the test.
            if (const auto *updated = recorder.as<UserUpdatedEngineEvent>(i))
                updatedIds << QString::number(updated->user().userId());
            else
                QCOMPARE(recorder.events().at(i).type.name(), QStringLiteral("ServerPropertyChangedEngineEvent"));
        }
        // User 2 is missing even from the cleared rows, as rewriting a user whose flag is already
        // off would be a needless update.
        QCOMPARE(updatedIds, (cleared ? QStringList {"1", "3"} : QStringList {}));
        for (const User &old : stored) {
            const User now = users->findUserByUserId(old.userId());
            UserProperties expected = old.properties();
            if (cleared)
                expected.setIsUserForcedToChangeItsPassword(false);
            // With the right withdrawn this is true for users 1 and 3 and false for user 2; in the
            // rows that clear nothing it is false for everybody.
            const bool touched = cleared && old.properties().isUserForcedToChangeItsPassword();
            // All but the flag and the change time as they were.
            QCOMPARE(now.toString(),
                     User(old.userId(), old.userName(), old.passwordHash(), old.status(), old.isAdmin(), expected,
                          old.createdUtcMillis(), touched ? now.lastModifiedUtcMillis() : old.lastModifiedUtcMillis())
                         .toString());
            QCOMPARE(now.passwordHash(), old.passwordHash());
            // The comparison above takes a touched user's new time as given, so this line alone
            // checks that it moved forward, and that it did not move for the others.
            QCOMPARE(now.lastModifiedUtcMillis() > old.lastModifiedUtcMillis(), touched);
        }
        // The pool must still return the same session object for user 1: clearing his flag does
        // not end his session.
        QCOMPARE(fixture.pool()->userSessionById(session->userSessionId()), session);
    }
};

// All three classes are registered from this one file and share its single .moc include.
TOLVAR_TEST_CLASS(UserSessionInfoWatcherTest)
TOLVAR_TEST_CLASS(UsersIntercomPermissionsChangeWatcherTest)
TOLVAR_TEST_CLASS(CanUsersChangePasswordChangeWatcherTest)
#include "tst_session_and_permission_watchers.moc"
