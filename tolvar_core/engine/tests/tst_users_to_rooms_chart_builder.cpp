/*
 * Builds the chart of users and rooms visible to one user and checks it against the storage. The
 * fixture's users each stand for a different case: member, former member, administrator, loner. A
 * table names the users and rooms expected for a target, and the test then compares times and
 * memberships with what the DAOs return. Building a chart is a pure read, so no event may be
 * recorded.
 */
#include "engine/engine_util.h"
#include "engine/users_to_rooms_chart_builder.h"
#include "engine_testing/engine_test_util.h"
#include "storage/room_dao.h"
#include "storage/text_message_dao.h"
#include "storage/user_dao.h"
#include "storage/user_to_room_relation_dao.h"
#include "test_support/test_registry.h"

#include <QTest>

using engine_test::makeTextMessage;
using engine_test::member;

namespace {

// Copies the user with only the administrator flag replaced.
User withAdminFlag(const User &user, bool isAdmin)
{
    return User(user.userId(), user.userName(), user.passwordHash(), user.status(), isAdmin, user.properties(),
                user.createdUtcMillis(), user.lastModifiedUtcMillis());
}

} // namespace

class UsersToRoomsChartBuilderTest : public engine_test::EngineSuite {
    Q_OBJECT

public:
    explicit UsersToRoomsChartBuilderTest(engine_test::StorageFactory factory = engine_test::sqliteStorage)
        : EngineSuite(std::move(factory))
    {
    }

private:
    // Uses a new builder for each chart, so nothing is carried from one target to the next.
    UsersToRoomsChart chartOf(qint64 userId) { return UsersToRoomsChartBuilder(userId, m_fixture.engine()).build(); }

private slots:
    // Users 1 to 6, 5 an administrator, 6 in no room. Room 1 of users 1 and
    // 2 holds a message of user 3, who has left it; room 2 of users 2, 4 and
    // 5; room 3 of users 1 and 4.
    void init()
    {
        QVERIFY(m_fixture.open());
        Storage *storage = m_fixture.storage();
        for (qint64 id = 1; id <= 6; ++id) {
            const User user = storage_test::makeUser(id, QStringLiteral("u") + QString::number(id));
            storage->userDao()->insertUser(withAdminFlag(user, id == 5));
        }
        for (qint64 id = 1; id <= 3; ++id)
            storage->roomDao()->insertRoom(storage_test::makeRoom(id, QStringLiteral("r") + QString::number(id)));
        // The arguments run user, room: (4, 3) puts user 4 in room 3.
        for (const UserToRoomRelation &relation :
             {member(1, 1), member(2, 1), member(2, 2), member(4, 2), member(5, 2), member(1, 3), member(4, 3)})
            storage->userToRoomRelationDao()->insertUserToRoomRelation(relation);
        // Message 1 by user 3 in room 1, where he has no membership. This is his only link to the
        // room.
        storage->textMessageDao()->insertTextMessage(makeTextMessage(1, 3, 1));
    }
    void cleanup() { m_fixture.close(); }

    void visibility_data()
    {
        QTest::addColumn<qint64>("target");
        QTest::addColumn<QVector<qint64>>("users");
        QTest::addColumn<QVector<qint64>>("rooms");
        // Rooms 1 and 3 bring in members 1, 2 and 4, and the message in room 1 brings in its
        // author 3. Users 5 and 6 share no room with user 1 and stay out.
        QTest::newRow("plain user") << qint64(1) << QVector<qint64> {1, 2, 3, 4} << QVector<qint64> {1, 3};
        // The link works one way: members of room 1 see the author, but having written there gives
        // him neither the room nor its members.
        QTest::newRow("author who left") << qint64(3) << QVector<qint64> {3} << QVector<qint64> {};
        // The flag widens the users to all six, even user 6 who is in no room, but not the rooms:
        // only room 2, where he is a member.
        QTest::newRow("administrator") << qint64(5) << QVector<qint64> {1, 2, 3, 4, 5, 6} << QVector<qint64> {2};
        QTest::newRow("in no room") << qint64(6) << QVector<qint64> {6} << QVector<qint64> {};
    }
    void visibility()
    {
        QFETCH(qint64, target);
        QFETCH(QVector<qint64>, users);
        QFETCH(QVector<qint64>, rooms);
        const UsersToRoomsChart chart = chartOf(target);
        QCOMPARE(chart.targetUserId(), target);
        // The order counts as well, so the lists in the table have to be ascending.
        QCOMPARE(chart.userIdToLastModifiedPairs().keys().toVector(), users);
        QCOMPARE(chart.roomIdToLastModifiedPairs().keys().toVector(), rooms);
        for (qint64 userId : users)
            QCOMPARE(chart.userIdToLastModifiedPairs().value(userId),
                     m_fixture.storage()->userDao()->findUserByUserId(userId).lastModifiedUtcMillis());
        for (qint64 roomId : rooms)
            QCOMPARE(chart.roomIdToLastModifiedPairs().value(roomId),
                     m_fixture.storage()->roomDao()->findRoomByRoomId(roomId).lastModifiedUtcMillis());
        // The rooms' whole memberships, and no other.
        UserToRoomRelationList expected;
        // For user 1, rooms 1 and 3 give four relations, two for each room; with no rooms the list
        // stays empty.
        for (const UserToRoomRelation &relation :
             m_fixture.storage()->userToRoomRelationDao()->selectUserToRoomRelationsByRoomIds(rooms))
            expected << relation;
        QCOMPARE(chart.userToRoomRelations().values().size(), expected.size());
        // The two time maps come from the chart itself, so this line tests the target and the
        // relations; the maps were checked against the storage above.
        QCOMPARE(chart.toString(), UsersToRoomsChart(target, chart.userIdToLastModifiedPairs(),
                                                     chart.roomIdToLastModifiedPairs(), UserToRoomRelationMap(expected))
                                       .toString());
        QCOMPARE(m_fixture.recorder().count(), 0);
    }

    void unknownTarget()
    {
        // An unknown target gives an empty chart and one critical line, unlike user 6, who exists
        // without a room and at least sees himself.
        test_support::LogCapture log;
        const UsersToRoomsChart chart = chartOf(99);
        QVERIFY(chart.userIdToLastModifiedPairs().isEmpty());
        QVERIFY(chart.roomIdToLastModifiedPairs().isEmpty());
        QVERIFY(chart.userToRoomRelations().values().isEmpty());
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, userNotFoundText(99)), 1);
    }
};

TOLVAR_TEST_CLASS(UsersToRoomsChartBuilderTest)
using UsersToRoomsChartBuilderOverCacheTest = engine_test::OverStorageCache<UsersToRoomsChartBuilderTest>;
TOLVAR_TEST_CLASS(UsersToRoomsChartBuilderOverCacheTest)
#include "tst_users_to_rooms_chart_builder.moc"
