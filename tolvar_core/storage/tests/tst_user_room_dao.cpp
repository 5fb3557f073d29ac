/*
 * Runs the user and room DAOs against a real SQLite file and checks rows, ids, errors, logging and
 * the moment of commit. Writes go through the DAOs on the storage's own connection, while the
 * helpers that take m_path look at the file from outside and see only what is committed. Writes of
 * one event loop turn share a transaction that is committed after the turn, so a test that wants
 * to find them by path has to let the loop run, which QTRY_COMPARE does while it polls. Lookups
 * through the DAOs see uncommitted rows at once and need no such wait.
 */
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/room_list.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_list.h"
#include "storage/room_dao.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "storage/user_dao.h"
#include "storage_testing/storage_test_util.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The whole record through its text form, then what the text leaves out.
void compareUsers(const User &actual, const User &expected)
{
    // A failing QCOMPARE returns from this helper only: the test is marked as failed, but its body
    // goes on after the call.
    QCOMPARE(actual.toString(), expected.toString());
    QCOMPARE(actual.passwordHash(), expected.passwordHash());
    QCOMPARE(actual.properties().toByteArray(), expected.properties().toByteArray());
}

// Rooms carry no password hash, so the text form and the serialized properties cover the
// comparison.
void compareRooms(const Room &actual, const Room &expected)
{
    QCOMPARE(actual.toString(), expected.toString());
    QCOMPARE(actual.properties().toByteArray(), expected.properties().toByteArray());
}

} // namespace

// Qt Test calls the private slots, with init and cleanup around each test function and around each
// row of a _data function. Rows and id counters therefore do not carry over from one case to the
// next, and the literal ids below rely on that.
class UserRoomDaoTest : public QObject {
    Q_OBJECT

    storage_test::StorageFile m_file;
    // Taken from m_file in init, for the helpers that inspect the file apart from the storage's
    // connection.
    QString m_path;

    // Both getters ask the storage anew on each call, so no DAO pointer from before
    // m_file.reopen() is used after it.
    UserDao *users() { return m_file.storage()->userDao(); }
    RoomDao *rooms() { return m_file.storage()->roomDao(); }
    QSqlDatabase connection() const { return m_file.connection(); }
    // Goes around the DAOs to create states they would not write, such as an unknown status
    // number. It has to work on the storage's connection, because userRoundTripAndLookups alters a
    // row that is not yet committed. QVERIFY leaves only this helper on failure, not the calling
    // test.
    void rawSql(const QString &sql) { QVERIFY(m_file.rawSql(sql)); }

private slots:
    // If the file can't be opened, QVERIFY fails here and Qt Test skips the test function, so the
    // tests need not check storage() themselves.
    void init()
    {
        QVERIFY(m_file.open());
        m_path = m_file.path();
    }
    void cleanup() { m_file.close(); }

    // Pins the complete set of tables and indexes and the column order of the tables. Adding,
    // renaming or moving anything in the schema has to be matched here, and a moved column also in
    // the code that reads it by position.
    void schema()
    {
        // The order is by byte value: 'X' comes before '_', which puts the IDX_ names ahead of
        // ID_COUNTER, and capitals come before small letters, which puts the sqlite_ names last.
        // Those two are the indexes SQLite creates by itself for UNIQUE or PRIMARY KEY
        // constraints.
        QCOMPARE(storage_test::readColumn(m_path, QStringLiteral("SELECT name FROM sqlite_master ORDER BY name")),
                 QVariantList() << "ATTACHMENT"
                                << "ATTACHMENT_DOWNLOAD_TASK"
                                << "ATTACHMENT_UPLOAD_TASK"
                                << "IDX_ATTACHMENT_ROOM_ID"
                                << "IDX_ATTACHMENT_TEXT_MESSAGE_ID"
                                << "IDX_LOCAL_DATA_ITEM_DATA_TYPE"
                                << "IDX_TEXT_MESSAGE_ROOM_ID"
                                << "IDX_TEXT_MESSAGE_USER_ID"
                                << "IDX_USER_TO_ROOM_RELATION_ROOM_ID"
                                << "IDX_USER_TO_ROOM_RELATION_USER_ID"
                                << "IDX_USER_USER_NAME"
                                << "ID_COUNTER"
                                << "LOCAL_DATA_ITEM"
                                << "ROOM"
                                << "SERVER_PROPERTY"
                                << "TEXT_MESSAGE"
                                << "USER"
                                << "USER_PICTURE"
                                << "USER_TO_ROOM_RELATION"
                                << "sqlite_autoindex_USER_1"
                                << "sqlite_autoindex_USER_TO_ROOM_RELATION_1");
        // Rows are read by position: the column order is part of the file format.
        QCOMPARE(storage_test::readColumn(m_path, QStringLiteral("SELECT name FROM pragma_table_info('USER')")),
                 QVariantList() << "USER_ID"
                                << "USER_NAME"
                                << "PASSWORD_HASH"
                                << "ACCOUNT_STATUS"
                                << "IS_ADMIN"
                                << "PROPERTIES"
                                << "CREATED_UTC_MILLIS"
                                << "LAST_MODIFIED_UTC_MILLIS");
        QCOMPARE(storage_test::readColumn(m_path, QStringLiteral("SELECT name FROM pragma_table_info('ROOM')")),
                 QVariantList() << "ROOM_ID"
                                << "ROOM_TYPE"
                                << "ROOM_NAME"
                                << "PROPERTIES"
                                << "CREATED_UTC_MILLIS"
                                << "LAST_MODIFIED_UTC_MILLIS");
        QCOMPARE(storage_test::readColumn(m_path, QStringLiteral("SELECT name FROM pragma_table_info('USER_PICTURE')")),
                 QVariantList() << "USER_ID"
                                << "IMAGE_DATA"
                                << "PROPERTIES"
                                << "CREATED_UTC_MILLIS"
                                << "LAST_MODIFIED_UTC_MILLIS");
        // Unlike the user, room and picture tables, the relation has no time columns.
        QCOMPARE(storage_test::readColumn(
                     m_path, QStringLiteral("SELECT name FROM pragma_table_info('USER_TO_ROOM_RELATION')")),
                 QVariantList() << "USER_ID"
                                << "ROOM_ID"
                                << "PROPERTIES");
        QCOMPARE(storage_test::readColumn(m_path, QStringLiteral("SELECT name FROM pragma_table_info('TEXT_MESSAGE')")),
                 QVariantList() << "TEXT_MESSAGE_ID"
                                << "USER_ID"
                                << "ROOM_ID"
                                << "PARENT_TEXT_MESSAGE_ID"
                                << "TEXT_MESSAGE_TYPE"
                                << "TEXT_MARKUP_TYPE"
                                << "TEXT_MESSAGE_TEXT"
                                << "PROPERTIES"
                                << "CREATED_UTC_MILLIS"
                                << "LAST_MODIFIED_UTC_MILLIS");
        QCOMPARE(storage_test::readColumn(m_path, QStringLiteral("SELECT name FROM pragma_table_info('ATTACHMENT')")),
                 QVariantList() << "ATTACHMENT_ID"
                                << "TEXT_MESSAGE_ID"
                                << "ROOM_ID"
                                << "ATTACHMENT_STATE"
                                << "FILE_NAME"
                                << "FILE_SIZE"
                                << "FILE_CHECKSUM"
                                << "PROPERTIES"
                                << "CREATED_UTC_MILLIS"
                                << "LAST_MODIFIED_UTC_MILLIS");
        // The upload and download tasks must keep the same three columns, so one expected list
        // serves both.
        for (const char *table : {"ATTACHMENT_UPLOAD_TASK", "ATTACHMENT_DOWNLOAD_TASK"})
            QCOMPARE(storage_test::readColumn(
                         m_path, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(QLatin1String(table))),
                     QVariantList() << "ATTACHMENT_ID"
                                    << "FILE_PATH_NAME"
                                    << "STATE");
        QCOMPARE(
            storage_test::readColumn(m_path, QStringLiteral("SELECT name FROM pragma_table_info('LOCAL_DATA_ITEM')")),
            QVariantList() << "LOCAL_DATA_ITEM_ID"
                           << "DATA_TYPE"
                           << "DATA");
        QCOMPARE(
            storage_test::readColumn(m_path, QStringLiteral("SELECT name FROM pragma_table_info('SERVER_PROPERTY')")),
            QVariantList() << "TYPE"
                           << "DATA");
        // Every getter hands out its DAO once init ran.
        StorageImpl *storage = m_file.storage();
        // The getters return unrelated pointer types, and a braced list needs a single element
        // type, hence the casts to const void *. The user and room DAOs are left out because the
        // other tests use them directly.
        for (const void *dao :
             {static_cast<const void *>(storage->userPictureDao()),
              static_cast<const void *>(storage->userToRoomRelationDao()),
              static_cast<const void *>(storage->textMessageDao()), static_cast<const void *>(storage->attachmentDao()),
              static_cast<const void *>(storage->attachmentUploadTaskDao()),
              static_cast<const void *>(storage->attachmentDownloadTaskDao()),
              static_cast<const void *>(storage->localDataItemDao()),
              static_cast<const void *>(storage->serverPropertyDao())})
            QVERIFY(dao != nullptr);
    }

    // Runs without returning to the event loop until the last check, so the reads before it find
    // rows that are still uncommitted.
    void userRoundTripAndLookups()
    {
        // On an empty table the list is empty and a lookup gives a null User instead of throwing.
        QCOMPARE(users()->selectAllUsers().size(), 0);
        QVERIFY(users()->findUserByUserId(1).isNull());
        // Ids start at 1 and rise by one with each draw, whether or not a row follows. Rooms count
        // separately: after three user ids the first room id is still 1.
        QCOMPARE(users()->nextUserId(), qint64(1));
        QCOMPARE(users()->nextUserId(), qint64(2));
        QCOMPARE(users()->nextUserId(), qint64(3));
        QCOMPARE(rooms()->nextRoomId(), qint64(1));

        const User anna = storage_test::makeUser(1, QStringLiteral("anna"));
        const User bert = storage_test::makeUser(2, QStringLiteral("bert"));
        users()->insertUser(anna);
        users()->insertUser(bert);
        compareUsers(users()->findUserByUserId(1), anna);
        compareUsers(users()->findUserByUserName(QStringLiteral("bert")), bert);
        // The name lookup is case-sensitive: "Bert" does not find "bert".
        QVERIFY(users()->findUserByUserName(QStringLiteral("Bert")).isNull());
        // Id 3 was drawn above, but no row was inserted for it.
        QVERIFY(users()->findUserByUserId(3).isNull());
        QCOMPARE(users()->selectAllUsers().userIds(), (QVector<qint64> {1, 2}));

        // Every column is written, the creation time included.
        UserProperties changed;
        changed.setNickname(QStringLiteral("bee"));
        // Differs from bert in name, hash and properties and carries its own times 5 and 6, so a
        // column missing from the update would show in the comparison. updateRoom behaves
        // differently and keeps the stored creation time.
        const User renamed(2, QStringLiteral("berta"), QStringLiteral("new-hash"), UserStatus::Suspended, false,
                           changed, 5, 6);
        users()->updateUser(renamed);
        compareUsers(users()->findUserByUserId(2), renamed);
        QVERIFY(users()->findUserByUserName(QStringLiteral("bert")).isNull());
        // Updating an id without a row neither throws nor inserts: the count stays at 2.
        users()->updateUser(storage_test::makeUser(42, QStringLiteral("nobody")));
        QCOMPARE(users()->selectAllUsers().size(), 2);

        users()->deleteUserByUserId(1);
        // Deleting an id without a row is silent too, so only user 2 is left.
        users()->deleteUserByUserId(99);
        QVERIFY(users()->findUserByUserId(1).isNull());
        QCOMPARE(users()->selectAllUsers().size(), 1);

        // A status outside the enumeration gives the fallback.
        rawSql(QStringLiteral("UPDATE USER SET ACCOUNT_STATUS = 9 WHERE USER_ID = 2"));
        {
            // The capture is confined to this block, so that it sees just the log lines of the
            // lookup. The number 9 has to appear there, since the returned status alone would hide
            // the bad value.
            test_support::LogCapture log;
            QVERIFY(users()->findUserByUserId(2).status() == UserStatus::Suspended);
            QVERIFY(log.anyContains(QStringLiteral("9")));
        }

        // All of it was written within one turn and reaches the file with its commit.
        QTRY_COMPARE(storage_test::rowCount(m_path, QStringLiteral("USER")), qint64(1));
    }

    // "operation" selects the case in the switch of userWriteFailures. "where" ends at the colon
    // after the function name, so the check does not depend on what follows it.
    void userWriteFailures_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("message");
        // The second insert uses id 1 with the unused name "other", so only the id can clash.
        QTest::newRow("same id") << 0 << "storage_impl::UserDaoImpl::insertUser:"
                                 << "UNIQUE constraint failed: USER.USER_ID";
        // Here id 4 is free and the name "anna" is taken, so only the name can clash.
        QTest::newRow("same name") << 1 << "storage_impl::UserDaoImpl::insertUser:"
                                   << "UNIQUE constraint failed: USER.USER_NAME";
        QTest::newRow("rename onto other") << 2 << "storage_impl::UserDaoImpl::updateUser:"
                                           << "UNIQUE constraint failed: USER.USER_NAME";
        // The CHILD row created in the test refers to user 1, which makes SQLite refuse the
        // delete.
        QTest::newRow("delete referenced") << 3 << "storage_impl::UserDaoImpl::deleteUserByUserId:"
                                           << "FOREIGN KEY constraint failed";
    }
    // Each row runs one turn of three steps: a valid insert, the failing operation, and an insert
    // that must not be reached. Starting from two users, the file has to end with three.
    void userWriteFailures()
    {
        QFETCH(int, operation);
        QFETCH(QString, where);
        QFETCH(QString, message);
        users()->insertUser(storage_test::makeUser(1, QStringLiteral("anna")));
        users()->insertUser(storage_test::makeUser(2, QStringLiteral("bert")));
        rawSql(QStringLiteral("CREATE TABLE CHILD (USER_ID INTEGER, FOREIGN KEY (USER_ID) REFERENCES USER (USER_ID))"));
        rawSql(QStringLiteral("INSERT INTO CHILD VALUES (1)"));
        // Waits until the setup is committed, so that the failing turn begins with a transaction
        // of its own and the count of 2 is a firm starting point.
        QTRY_COMPARE(storage_test::rowCount(m_path, QStringLiteral("USER")), qint64(2));

        test_support::LogCapture log;
        storage_test::EventDispatch dispatch;
        // Posted instead of called directly, so that the exception leaves an event handler and is
        // caught by the dispatch, which keeps its text in caught(). The lambda holds references to
        // locals, so the test has to wait for it before returning.
        dispatch.post([&]() {
            users()->insertUser(storage_test::makeUser(3, QStringLiteral("cleo")));
            switch (operation) {
            case 0:
                users()->insertUser(storage_test::makeUser(1, QStringLiteral("other")));
                break;
            case 1:
                users()->insertUser(storage_test::makeUser(4, QStringLiteral("anna")));
                break;
            case 2:
                users()->updateUser(storage_test::makeUser(2, QStringLiteral("anna")));
                break;
            case 3:
                users()->deleteUserByUserId(1);
                break;
            }
            // The exception skips this line. A user named "never" in the file would mean that the
            // operation above did not throw.
            users()->insertUser(storage_test::makeUser(5, QStringLiteral("never")));
        });
        QTRY_COMPARE(dispatch.caught().size(), 1);
        QVERIFY2(dispatch.caught().first().startsWith(QStringLiteral("StorageException at ") + where),
                 qPrintable(dispatch.caught().first()));
        QVERIFY(dispatch.caught().first().contains(message));
        // The failure was logged where it was detected, then by the dispatch.
        QVERIFY(log.matching(message).size() >= 2);
        // The earlier write of the failing turn is committed, the failed one left nothing.
        QTRY_COMPARE(storage_test::rowCount(m_path, QStringLiteral("USER")), qint64(3));
        // "other" and "never" are absent, bert was not renamed and anna was not deleted, while
        // cleo survives although her turn ended in an exception.
        QCOMPARE(storage_test::readColumn(m_path, QStringLiteral("SELECT USER_NAME FROM USER ORDER BY USER_ID")),
                 QVariantList() << "anna"
                                << "bert"
                                << "cleo");
    }

    // Counts rows by path from inside the turn that writes them, then again after its commit.
    void writesOfOneTurnCommitTogether()
    {
        storage_test::EventDispatch dispatch;
        // A row count can't be -1, so a turn that never reached the counting would not pass for
        // one that saw 0 rows.
        qint64 seenInsideTurn = -1;
        qint64 countersInsideTurn = -1;
        dispatch.post([&]() {
            users()->insertUser(storage_test::makeUser(users()->nextUserId(), QStringLiteral("anna")));
            rooms()->insertRoom(storage_test::makeRoom(rooms()->nextRoomId(), QStringLiteral("lobby")));
            seenInsideTurn = storage_test::rowCount(m_path, QStringLiteral("USER"))
                             + storage_test::rowCount(m_path, QStringLiteral("ROOM"));
            countersInsideTurn = storage_test::rowCount(m_path, QStringLiteral("ID_COUNTER"));
        });
        // Once the turn is handled, both values captured by reference have been set and can be
        // checked.
        QTRY_COMPARE(dispatch.handled(), 1);
        QCOMPARE(seenInsideTurn, qint64(0));
        // Drawing the first id opened the turn's transaction: the counters
        // are committed with the rows.
        QCOMPARE(countersInsideTurn, qint64(0));
        // The commit may come later than the end of the handler, hence the polling. When the user
        // row is visible, the room and the counters must be too, as they belong to the same
        // commit, so plain comparisons are enough for them.
        QTRY_COMPARE(storage_test::rowCount(m_path, QStringLiteral("USER")), qint64(1));
        QCOMPARE(storage_test::rowCount(m_path, QStringLiteral("ROOM")), qint64(1));
        // One counter row for users and one for rooms.
        QCOMPARE(storage_test::rowCount(m_path, QStringLiteral("ID_COUNTER")), qint64(2));
    }

    // The event loop does not run between the inserts and reopen, so the pending writes have to
    // reach the file as part of reopening.
    void reopenKeepsRows()
    {
        users()->insertUser(storage_test::makeUser(users()->nextUserId(), QStringLiteral("anna")));
        rooms()->insertRoom(storage_test::makeRoom(rooms()->nextRoomId(), QStringLiteral("lobby")));
        QVERIFY(m_file.reopen());
        // Relies on makeUser and makeRoom building equal records, times included, from equal
        // arguments.
        compareUsers(users()->findUserByUserId(1), storage_test::makeUser(1, QStringLiteral("anna")));
        compareRooms(rooms()->findRoomByRoomId(1), storage_test::makeRoom(1, QStringLiteral("lobby")));
        // The counters are stored as well: id 1 was drawn before reopening, so 2 comes next and no
        // id is handed out twice.
        QCOMPARE(users()->nextUserId(), qint64(2));
        QCOMPARE(rooms()->nextRoomId(), qint64(2));
    }

    void roomOperations()
    {
        QCOMPARE(rooms()->selectAllRooms().size(), 0);
        QVERIFY(rooms()->findRoomByRoomId(1).isNull());
        const Room lobby = storage_test::makeRoom(1, QStringLiteral("lobby"));
        // The null name has to survive the round trip as an empty one.
        const Room unnamed = storage_test::makeRoom(2, QString(), RoomType::Private);
        rooms()->insertRoom(lobby);
        rooms()->insertRoom(unnamed);
        compareRooms(rooms()->findRoomByRoomId(1), lobby);
        compareRooms(rooms()->findRoomByRoomId(2), unnamed);
        QVERIFY(rooms()->findRoomByRoomId(2).roomName().isEmpty());
        QCOMPARE(rooms()->selectAllRooms().roomIds(), (QVector<qint64> {1, 2}));

        // The update keeps the stored creation time and writes everything else.
        rooms()->updateRoom(Room(1, RoomType::Private, QStringLiteral("hall"), RoomProperties(), 999999, 777));
        // The creation time 999999 passed to the update is ignored and lobby's own value stays,
        // while 777 is taken over as the time of modification.
        compareRooms(rooms()->findRoomByRoomId(1), Room(1, RoomType::Private, QStringLiteral("hall"), RoomProperties(),
                                                        lobby.createdUtcMillis(), 777));

        // No room type has the number 7, so reading the row has to fall back to Private and log
        // the number.
        rawSql(QStringLiteral("UPDATE ROOM SET ROOM_TYPE = 7 WHERE ROOM_ID = 2"));
        {
            test_support::LogCapture log;
            QVERIFY(rooms()->findRoomByRoomId(2).roomType() == RoomType::Private);
            QVERIFY(log.anyContains(QStringLiteral("7")));
        }

        rooms()->deleteRoomByRoomId(2);
        // No room has id 3, so this delete changes nothing and does not throw.
        rooms()->deleteRoomByRoomId(3);
        QCOMPARE(rooms()->selectAllRooms().roomIds(), (QVector<qint64> {1}));

        // With a CHILD row pointing at room 1, the delete below breaks the foreign key.
        rawSql(QStringLiteral("CREATE TABLE CHILD (ROOM_ID INTEGER, FOREIGN KEY (ROOM_ID) REFERENCES ROOM (ROOM_ID))"));
        rawSql(QStringLiteral("INSERT INTO CHILD VALUES (1)"));
        test_support::LogCapture log;
        // Called directly, not through a dispatch, so the exception arrives here and its place and
        // message can be checked separately.
        try {
            rooms()->deleteRoomByRoomId(1);
            QFAIL("no exception");
        } catch (const StorageException &exception) {
            QVERIFY(exception.where().startsWith(QStringLiteral("storage_impl::RoomDaoImpl::deleteRoomByRoomId:")));
            QVERIFY(exception.message().contains(QStringLiteral("FOREIGN KEY constraint failed")));
        }
        // Room 1 is still there because its delete failed, so inserting lobby again clashes on the
        // id.
        QVERIFY_EXCEPTION_THROWN(rooms()->insertRoom(lobby), StorageException);
        // Two caught failures do not undo the turn: its earlier writes are still committed,
        // leaving one room.
        QTRY_COMPARE(storage_test::rowCount(m_path, QStringLiteral("ROOM")), qint64(1));
    }

    // A read cut short while stepping throws at the DAO function's own line
    // and logs there, instead of returning the rows read so far.
    void readFailsWhileStepping_data()
    {
        // These names carry no colon because they are used twice: with a colon added to match the
        // exception text, and as they are to match the function in the log line.
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("function");
        QTest::newRow("all users") << 0 << "storage_impl::UserDaoImpl::selectAllUsers";
        QTest::newRow("user by id") << 1 << "storage_impl::UserDaoImpl::findUserByUserId";
        QTest::newRow("user by name") << 2 << "storage_impl::UserDaoImpl::findUserByUserName";
        QTest::newRow("all rooms") << 3 << "storage_impl::RoomDaoImpl::selectAllRooms";
        QTest::newRow("room by id") << 4 << "storage_impl::RoomDaoImpl::findRoomByRoomId";
    }
    void readFailsWhileStepping()
    {
        QFETCH(int, operation);
        QFETCH(QString, function);
        // Ids 1 to 50 go into both tables, which gives the list reads many rows to step through.
        // The single lookups ask for the last one.
        for (qint64 id = 1; id <= 50; ++id) {
            users()->insertUser(storage_test::makeUser(id, QStringLiteral("user") + QString::number(id)));
            rooms()->insertRoom(storage_test::makeRoom(id, QStringLiteral("room") + QString::number(id)));
        }
        // Results are dropped, since only the exception matters. The test fails if a read returns
        // normally, as the text then lacks the expected start.
        const std::function<void()> read = [&]() {
            switch (operation) {
            case 0:
                users()->selectAllUsers();
                break;
            case 1:
                users()->findUserByUserId(50);
                break;
            case 2:
                users()->findUserByUserName(QStringLiteral("user50"));
                break;
            case 3:
                rooms()->selectAllRooms();
                break;
            case 4:
                rooms()->findRoomByRoomId(50);
                break;
            }
        };
        test_support::LogCapture log;
        // Gets the connection the DAOs read from, as an interruption on another one would not
        // touch their query. The helper returns the text of the exception that the read threw.
        const QString text = storage_test::failureWhileStepping(connection(), read);
        QVERIFY2(text.startsWith(QStringLiteral("StorageException at ") + function + QLatin1Char(':')),
                 qPrintable(text));
        // "interrupted" is SQLite's own message for a statement that was stopped while running.
        QVERIFY2(text.contains(QStringLiteral("interrupted")), qPrintable(text));
        const QList<test_support::CapturedLog> lines = log.matching(QStringLiteral("interrupted"));
        // Exactly one line: no dispatch takes part here to log the exception a second time, as it
        // does in userWriteFailures.
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().type, QtCriticalMsg);
        // "User" occurs only in the names from UserDaoImpl, so it decides which source file the
        // log line must point to.
        QVERIFY2(lines.first().file.endsWith(function.contains(QStringLiteral("User")) ? "user_dao_impl.cpp"
                                                                                       : "room_dao_impl.cpp"),
                 qPrintable(lines.first().file));
        QVERIFY2(lines.first().function.contains(function), qPrintable(lines.first().function));
    }
};

// The class is defined in a .cpp file and uses Q_OBJECT, so the moc output has to be included
// below, after the full class definition.
TOLVAR_TEST_CLASS(UserRoomDaoTest)
#include "tst_user_room_dao.moc"
