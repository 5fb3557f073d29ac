/*
 * Checks which connections an event is addressed to when the recipients are named by session, by
 * user, by room or by shared rooms. The fixture supplies users, sessions in the pool and
 * memberships in the engine, and real loopback connections are bound to the sessions. The expected
 * lists are compared with their order, so the tests fix the sequence of recipients as well as the
 * choice.
 */
#include "server_core_testing/session_fixture.h"

#include "engine/user_to_room_relation_engine.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/connection_selector.h"

#include <QTest>

using tolvar_server_core_test::SessionFixture;

namespace {

// Lets a braced list stand inside QCOMPARE: the commas lie within the parentheses of this call, so
// the macro does not split on them.
ConnectionList listOf(const QList<Connection *> &connections)
{
    return ConnectionList(connections);
}

} // namespace

// The recipients of events over real connections, sessions in the pool and
// memberships in the engine. Users with even ids are administrators.
class ConnectionSelectorTest : public QObject {
    Q_OBJECT

private slots:
    void currentConnectionOfASession()
    {
        SessionFixture fixture;
        QVERIFY(fixture.open(1));
        UserSession *session = fixture.pool()->createUserSession(1, ClientOsType::Windows, QString(), false);
        // Has no connection bound to it, so it must add nothing to any of the lists below.
        UserSession *detached = fixture.pool()->createUserSession(1, ClientOsType::Android, "fcm", false);
        Connection *older = fixture.bind(session);
        LoopbackProtocolClient *newerClient = nullptr;
        Connection *newer = fixture.bind(session, &newerClient);
        QVERIFY(older && newer);
        // A connection whose id names no session is no one's.
        Connection *stray = nullptr;
        auto strayClient = fixture.server().connectClient(&stray);
        QVERIFY(strayClient);
        stray->setUserSessionId("no such session");

        const ConnectionSelector selector = fixture.server().server()->connectionSelector();
        // Two connections are bound to the session, yet only the newest one is chosen.
        QCOMPARE(selector.byUserSessionId(session->userSessionId()), listOf({newer}));
        QVERIFY(selector.byUserSessionId(detached->userSessionId()).isEmpty());
        QVERIFY(selector.byUserSessionId("no such session").isEmpty());
        QCOMPARE(selector.byUserId(1), listOf({newer}));
        QCOMPARE(selector.ofAllUserSessions(), listOf({newer}));

        // With the newest connection gone, the choice falls back to the older one of the same
        // session.
        QVERIFY(fixture.disconnect(newerClient));
        QCOMPARE(selector.byUserSessionId(session->userSessionId()), listOf({older}));
        QCOMPARE(selector.byUserIds({1, 1}), listOf({older}));
    }

    void byUsersAndRooms()
    {
        SessionFixture fixture;
        QVERIFY(fixture.open(6));
        // User 1 shares room 1 with 3 and 4 (an administrator); 2 and 6 are
        // administrators in no room of his; 5 is neither.
        fixture.addRoom(1, {1, 3, 4});
        fixture.addRoom(2, {2, 5, 6});
        // The null fills index 0, so that connections[n] belongs to user n.
        QList<Connection *> connections {nullptr};
        for (qint64 userId = 1; userId <= 6; ++userId) {
            UserSession *session = fixture.pool()->createUserSession(userId, ClientOsType::Windows, QString(), false);
            connections << fixture.bind(session);
            QVERIFY(connections.last());
        }
        // A second session of user 3, created later, comes first.
        Connection *laterOf3 =
            fixture.bind(fixture.pool()->createUserSession(3, ClientOsType::LinuxDesktop, QString(), false));
        QVERIFY(laterOf3);

        const ConnectionSelector selector = fixture.server().server()->connectionSelector();
        QCOMPARE(selector.byUserId(3), listOf({laterOf3, connections[3]}));
        // Users come in the order of their first mention and the second 4 adds nothing; within
        // user 3 the later session leads.
        QCOMPARE(selector.byUserIds({4, 3, 4, 1}), listOf({connections[4], laterOf3, connections[3], connections[1]}));
        QCOMPARE(selector.byUsersWithMutualRooms(1),
                 listOf({connections[1], laterOf3, connections[3], connections[4]}));
        // User 4 qualifies through the room and as an administrator, but appears once. User 5 is
        // left out.
        QCOMPARE(selector.byUsersWithMutualRoomsAndAdmins(1),
                 listOf({connections[1], connections[2], laterOf3, connections[3], connections[4], connections[6]}));
        // Six first sessions and the later one of user 3.
        QCOMPARE(selector.ofAllUserSessions().size(), 7);

        QCOMPARE(selector.byRoomId(1), listOf({connections[1], laterOf3, connections[3], connections[4]}));
        // The selector was made before this change and still gives the new members, so memberships
        // are read at the time of the call.
        fixture.engine()->userToRoomRelationEngine()->createUserToRoomRelation(engine_test::member(5, 1));
        fixture.engine()->userToRoomRelationEngine()->deleteUserToRoomRelationByUserIdAndRoomId(3, 1);
        QCOMPARE(selector.byRoomId(1), listOf({connections[1], connections[4], connections[5]}));
        QVERIFY(selector.byRoomId(9).isEmpty());
    }
};

TOLVAR_TEST_CLASS(ConnectionSelectorTest)
#include "tst_connection_selector.moc"
