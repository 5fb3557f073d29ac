/*
 * Runs the relation engine on a small seeded database and checks three outcomes of a call: the
 * events recorded, the lines logged and the relations left. The rows are seeded through the DAO,
 * past the engine, so a test can compare the recorder's whole content with what its own calls
 * announced. Refusals show as one critical line with no event, deletions as events that carry the
 * users to notify. The suite is registered for the plain SQLite storage and again over the storage
 * cache, so an expectation has to hold for both.
 */
#include "engine/engine_util.h"
#include "engine/user_to_room_relation_engine.h"
#include "engine_testing/engine_test_util.h"
#include "storage/user_to_room_relation_dao.h"
#include "test_support/test_registry.h"

#include <QTest>

namespace {

UserToRoomRelation relation(qint64 userId, qint64 roomId, bool isModerator = false)
{
    UserToRoomRelationProperties properties;
    properties.setIsModerator(isModerator);
    return UserToRoomRelation(userId, roomId, properties);
}

// The users go in as ready text, ascending and joined by bare commas: deletedText(1, 1, "1,2,3")
// ends in "m_usersToNotify={1,2,3}]". The comparison is exact, so a blank after a comma would fail
// it.
QString deletedText(qint64 userId, qint64 roomId, const QString &usersToNotify)
{
    return QStringLiteral("UserToRoomRelationDeletedEngineEvent[m_userId=%1, m_roomId=%2, m_usersToNotify={%3}]")
        .arg(userId)
        .arg(roomId)
        .arg(usersToNotify);
}

} // namespace

class UserToRoomRelationEngineTest : public engine_test::EngineSuite {
    Q_OBJECT

public:
    explicit UserToRoomRelationEngineTest(engine_test::StorageFactory factory = engine_test::sqliteStorage)
        : EngineSuite(std::move(factory))
    {
    }

private:
    // Fetched at each call and not kept in a field, since init() and cleanup() open and close the
    // fixture around every test function and data row.
    UserToRoomRelationEngine *relations() { return m_fixture.engine()->userToRoomRelationEngine(); }

private slots:
    // Users 1 to 4, rooms 1 to 4; room 1 holds users 1, 2 and 3 (2 a
    // moderator), room 2 users 3 and 4. Set up unannounced.
    void init()
    {
        QVERIFY(m_fixture.open());
        // Users and rooms come first because the relations below refer to them by id.
        storage_test::addUsersAndRooms(m_fixture.storage(), 4);
        UserToRoomRelationDao *dao = m_fixture.storage()->userToRoomRelationDao();
        for (const UserToRoomRelation &member :
             {relation(1, 1), relation(2, 1, true), relation(3, 1), relation(3, 2), relation(4, 2)})
            dao->insertUserToRoomRelation(member);
    }
    void cleanup() { m_fixture.close(); }

    void createAndUpdate()
    {
        test_support::LogCapture log;
        // Room 3 starts without members, so the pair (1, 3) is new here.
        relations()->createUserToRoomRelation(relation(1, 3, true));
        QCOMPARE(m_fixture.recorder().texts(),
                 QStringList {"UserToRoomRelationCreatedEngineEvent[m_userId=1, m_roomId=3]"});
        // The event text names just the pair, so the moderator flag has to be read back.
        QVERIFY(relations()->findUserToRoomRelationByUserIdAndRoomId(1, 3).properties().isModerator());

        // An existing pair keeps its properties; changing them is an update.
        relations()->createUserToRoomRelation(relation(1, 3, false));
        // The capture has run since the first creation, so a count of one also shows that the
        // first creation did not log this line.
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, QStringLiteral("UserToRoomRelation already exists")), 1);
        QVERIFY(relations()->findUserToRoomRelationByUserIdAndRoomId(1, 3).properties().isModerator());
        relations()->updateUserToRoomRelation(relation(1, 3, false));
        QVERIFY(!relations()->findUserToRoomRelationByUserIdAndRoomId(1, 3).properties().isModerator());
        QCOMPARE(m_fixture.recorder().texts().last(),
                 QStringLiteral("UserToRoomRelationUpdatedEngineEvent[m_userId=1, m_roomId=3]"));
        // One creation and one update: the refused second creation announced nothing.
        QCOMPARE(m_fixture.recorder().count(), 2);
    }

    void refusals_data()
    {
        // 0 stands for the update and 1 for the deletion, as refusals() branches on it.
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("line");
        // User 4 and room 1 both exist and just their pair is missing, so the refusal concerns the
        // relation itself.
        QTest::newRow("update a missing pair") << 0 << userToRoomRelationNotFoundText(4, 1);
        QTest::newRow("delete a missing pair") << 1 << userToRoomRelationNotFoundText(4, 1);
    }
    void refusals()
    {
        QFETCH(int, operation);
        QFETCH(QString, line);
        test_support::LogCapture log;
        if (operation == 0)
            relations()->updateUserToRoomRelation(relation(4, 1, true));
        else
            relations()->deleteUserToRoomRelationByUserIdAndRoomId(4, 1);
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, line), 1);
        QCOMPARE(m_fixture.recorder().count(), 0);
        // Matters for the update above all: it must not insert the pair it failed to find.
        QVERIFY(relations()->findUserToRoomRelationByUserIdAndRoomId(4, 1).isNull());
    }

    // Taken before the deletion: the users of the room he leaves are told,
    // also when it was his last room.
    void deleteOneTellsTheUsersOfTheRoomLeft()
    {
        relations()->deleteUserToRoomRelationByUserIdAndRoomId(1, 1);
        // User 1 is still among those told; a list taken after the deletion would read "2,3".
        QCOMPARE(m_fixture.recorder().texts(), QStringList {deletedText(1, 1, "1,2,3")});
        QVERIFY(relations()->findUserToRoomRelationByUserIdAndRoomId(1, 1).isNull());
        QCOMPARE(relations()->roomIdsByUserId(1), FlatSet<qint64>());
    }

    void deleteAllByRoom()
    {
        relations()->deleteAllUserToRoomRelationsByRoomId(1);
        // The three events carry the same full list. Looking the members up again before each
        // deletion would shrink it to "2,3" and then "3".
        QCOMPARE(m_fixture.recorder().texts(),
                 (QStringList {deletedText(1, 1, "1,2,3"), deletedText(2, 1, "1,2,3"), deletedText(3, 1, "1,2,3")}));
        QCOMPARE(relations()->userIdsByRoomId(1), FlatSet<qint64>());
        // User 3 was in both rooms and loses just the relation to room 1.
        QCOMPARE(relations()->userIdsByRoomId(2), (FlatSet<qint64> {3, 4}));
    }

    void deleteAllByUser()
    {
        relations()->deleteAllUserToRoomRelationsByUserId(3);
        // Both events carry the union of the two rooms' users, {1,2,3} and {3,4}, so user 4 is
        // also told that user 3 left room 1.
        QCOMPARE(m_fixture.recorder().texts(),
                 (QStringList {deletedText(3, 1, "1,2,3,4"), deletedText(3, 2, "1,2,3,4")}));
        QCOMPARE(relations()->roomIdsByUserId(3), FlatSet<qint64>());
        m_fixture.recorder().clear();
        // Started after the first deletion so that it holds the repeated call alone. With no
        // relations left that call is silent, unlike the deletion of a single missing pair, which
        // logs a critical line.
        test_support::LogCapture log;
        relations()->deleteAllUserToRoomRelationsByUserId(3);
        QCOMPARE(m_fixture.recorder().count(), 0);
        QCOMPARE(log.records().size(), 0);
    }

    void queries()
    {
        QCOMPARE(relations()->roomIdsByUserId(3), (FlatSet<qint64> {1, 2}));
        QCOMPARE(relations()->userIdsByRoomId(1), (FlatSet<qint64> {1, 2, 3}));
        // User 1 is in room 1 alone, so the result is that room's users, himself included; user 4
        // shares no room with him.
        QCOMPARE(relations()->userIdsByMutualRooms(1), (FlatSet<qint64> {1, 2, 3}));
        QCOMPARE(relations()->moderatorUserIdsByRoomId(1), FlatSet<qint64> {2});
        QCOMPARE(relations()->moderatorUserIdsByRoomId(2), FlatSet<qint64>());
        // Three relations of room 1 and two of room 2.
        QCOMPARE(relations()->selectUserToRoomRelationsByRoomIds({2, 1}).size(), 5);
        QCOMPARE(relations()->selectAllUserToRoomRelations().values().toString(),
                 m_fixture.storage()->userToRoomRelationDao()->selectAllUserToRoomRelations().values().toString());
        QCOMPARE(m_fixture.recorder().count(), 0);
    }

    // The storage fails on the second deletion, in the dispatch that catches
    // it as the application does: the first event came, nothing after it.
    void storageFailureMidCascade()
    {
        // The trigger fires for the row of user 2, so the deletion for user 1 passes and the next
        // one aborts. This relies on the engine deleting row by row in ascending user id. Being
        // TEMP, it belongs to this connection and vanishes with it.
        QVERIFY(m_fixture.rawSql(QStringLiteral(
            "CREATE TEMP TRIGGER REFUSE_SECOND BEFORE DELETE ON USER_TO_ROOM_RELATION WHEN OLD.USER_ID = 2 "
            "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")));
        storage_test::EventDispatch dispatch;
        test_support::LogCapture log;
        dispatch.post([this]() { relations()->deleteAllUserToRoomRelationsByRoomId(1); });
        // Keeps the event loop running until the posted call has failed; the checks below would
        // otherwise look too early.
        QTRY_COMPARE(dispatch.caught().size(), 1);
        QCOMPARE(dispatch.handled(), 0);
        QCOMPARE(m_fixture.recorder().texts(), QStringList {deletedText(1, 1, "1,2,3")});
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, dispatch.caught().first()), 1);
        QVERIFY(dispatch.caught().first().contains(QStringLiteral("refused by the test")));
    }
};

TOLVAR_TEST_CLASS(UserToRoomRelationEngineTest)
using UserToRoomRelationEngineOverCacheTest = engine_test::OverStorageCache<UserToRoomRelationEngineTest>;
// Repeats the same slots over the cache, where an entry left stale by a write would show as a
// wrong answer.
TOLVAR_TEST_CLASS(UserToRoomRelationEngineOverCacheTest)
#include "tst_relation_engine.moc"
