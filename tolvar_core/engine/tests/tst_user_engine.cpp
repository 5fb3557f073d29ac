/*
 * Drives the user engine of an opened fixture through creation, update, lookup and deletion.
 * Before each test, init() writes the starting records straight through the DAOs, which records no
 * events, so a test counts its own from zero. Tests then compare what can be read back, which
 * events were recorded in which order, and what was logged. Deletion has two ways in: deleteUser()
 * acts at once, while storing the status DeletionInProgress starts it after a delay, so those
 * tests wait with the QTRY macros. The class is registered twice, the second time through
 * OverStorageCache.
 */
#include "engine/engine_util.h"
#include "engine/room_engine.h"
#include "engine/text_message_engine.h"
#include "engine/user_engine.h"
#include "engine/user_picture_engine.h"
#include "engine/users_to_rooms_chart_builder.h"
#include "engine_testing/engine_test_util.h"
#include "persistent_data_entities/password_hash.h"
#include "storage/attachment_dao.h"
#include "storage/attachment_download_task_dao.h"
#include "storage/attachment_upload_task_dao.h"
#include "storage/storage_exception.h"
#include "storage/text_message_dao.h"
#include "storage/user_dao.h"
#include "storage/user_to_room_relation_dao.h"
#include "test_support/test_registry.h"

#include <QTest>

using engine_test::makeTextMessage;
using engine_test::member;

namespace {

// Rebuilds the user field by field with the new status. Last-modified goes up by one, so the copy
// differs from its source in two fields, as a real edit would.
User withStatus(const User &user, UserStatus status)
{
    return User(user.userId(), user.userName(), user.passwordHash(), status, user.isAdmin(), user.properties(),
                user.createdUtcMillis(), user.lastModifiedUtcMillis() + 1);
}

// Edits a local copy of the properties and builds a new user around it; unlike withStatus(), it
// leaves last-modified alone.
User withEmailAddresses(const User &user, const QStringList &addresses)
{
    UserProperties properties = user.properties();
    properties.setEmailAddresses(addresses);
    return User(user.userId(), user.userName(), user.passwordHash(), user.status(), user.isAdmin(), properties,
                user.createdUtcMillis(), user.lastModifiedUtcMillis());
}

// Short enough that a test waits little, long enough to see the update alone.
constexpr int DeletionDelayMs = 30;

} // namespace

// Qt Test runs the private slots as tests, except init() and cleanup(), which it calls around each
// one. Q_OBJECT in a .cpp file needs the .moc include at the end of the file.
class UserEngineTest : public engine_test::EngineSuite {
    Q_OBJECT

public:
    explicit UserEngineTest(engine_test::StorageFactory factory = engine_test::sqliteStorage)
        : EngineSuite(std::move(factory))
    {
    }

private:
    // Asks the fixture each time instead of keeping the pointer, so a test that reopens the
    // fixture goes on with the engine it has then.
    UserEngine *users() { return m_fixture.engine()->userEngine(); }
    QStringList summaries() { return engine_test::eventSummaries(m_fixture.recorder()); }
    // Changes only the stored status and returns; the deletion follows later, so callers have to
    // wait for it. The user must exist, since the current record is read first and written back
    // whole.
    void markForDeletion(qint64 userId)
    {
        users()->updateUser(withStatus(users()->findUserByUserId(userId), UserStatus::DeletionInProgress));
    }

private slots:
    // Users 1 to 4, public rooms 1 to 4, private room 5 of users 1 and 2.
    // Room 1 holds users 1, 2 and 3: thread 1 of user 1 answered by user 2
    // (reply 2), and reply 4 of user 1 in it. Room 5 holds message 3 of user
    // 1. Attachments 10 of message 1, 11 of message 3, 12 of reply 2; upload
    // task of 10, download tasks of 10 and 12. Unannounced.
    void init()
    {
        // Must come before open(): the delay is a fixture setting for the engine about to be
        // opened. The restart test keeps the same order with reopen().
        m_fixture.setUserDeletionDelayMs(DeletionDelayMs);
        QVERIFY(m_fixture.open());
        Storage *storage = m_fixture.storage();
        storage_test::addUsersAndRooms(storage, 4);
        storage->roomDao()->insertRoom(storage_test::makeRoom(5, QStringLiteral("p"), RoomType::Private));
        for (const UserToRoomRelation &relation :
             {member(1, 1), member(2, 1), member(3, 1), member(1, 5), member(2, 5)})
            storage->userToRoomRelationDao()->insertUserToRoomRelation(relation);
        // The arguments run id, author, room, thread: (2, 2, 1, 1) is reply 2 by user 2 in room 1
        // under message 1, while (3, 1, 5) starts a thread of its own.
        for (const TextMessage &message : {makeTextMessage(1, 1, 1), makeTextMessage(2, 2, 1, 1),
                                           makeTextMessage(3, 1, 5), makeTextMessage(4, 1, 1, 1)})
            storage->textMessageDao()->insertTextMessage(message);
        // The arguments run id, message, room. Attachments 10 and 11 hang on messages of user 1,
        // and 12 on the reply of user 2, so deleting user 1 must take the first two and spare the
        // third.
        for (const Attachment &attachment :
             {engine_test::makeAttachment(10, 1, 1), engine_test::makeAttachment(11, 3, 5),
              engine_test::makeAttachment(12, 2, 1)})
            storage->attachmentDao()->insertAttachment(attachment);
        storage->attachmentUploadTaskDao()->insertAttachmentUploadTask(
            AttachmentUploadTask(10, QStringLiteral("/u"), AttachmentUploadTaskState::Paused));
        // Two tasks with different fates when user 1 goes: the one of 10 is deleted and announced,
        // the one of 12 gets no event.
        for (const qint64 id : {10, 12})
            storage->attachmentDownloadTaskDao()->insertAttachmentDownloadTask(
                AttachmentDownloadTask(id, QStringLiteral("/d"), AttachmentDownloadTaskState::Paused));
        // Uses up ids until 10 or more has been handed out, so that ids drawn later by a test
        // cannot meet users 1 to 4, which were inserted with fixed ids.
        while (storage->userDao()->nextUserId() < 10) {}
    }
    void cleanup() { m_fixture.close(); }

    void createAndUpdate()
    {
        const qint64 id = users()->nextUserId();
        QVERIFY(id >= 10);
        const User user = storage_test::makeUser(id, QStringLiteral("new"));
        users()->createUser(user);
        QCOMPARE(users()->findUserByUserId(id).toString(), user.toString());
        const User changed = withStatus(user, UserStatus::Suspended);
        users()->updateUser(changed);
        QCOMPARE(users()->findUserByUserId(id).toString(), changed.toString());
        // One event for the create and one for the update; the reads in between add none. The
        // indexes 0 and 1 below rely on this order.
        QCOMPARE(m_fixture.recorder().count(), 2);
        QCOMPARE(m_fixture.recorder().as<UserCreatedEngineEvent>(0)->userId(), id);
        const auto *updated = m_fixture.recorder().as<UserUpdatedEngineEvent>(1);
        QCOMPARE(updated->user().toString(), changed.toString());
        QCOMPARE(updated->oldUser().toString(), user.toString());

        // A missing user: one critical line, nothing written or announced.
        test_support::LogCapture log;
        users()->updateUser(storage_test::makeUser(99, QStringLiteral("ghost")));
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, userNotFoundText(99)), 1);
        QVERIFY(users()->findUserByUserId(99).isNull());
        users()->deleteUser(99);
        // The capture is still the one opened above, so the count runs on: one line from the
        // update plus one from the delete.
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, userNotFoundText(99)), 2);
        QCOMPARE(m_fixture.recorder().count(), 2);
    }

    // The update is announced at once; the cascade follows after the delay.
    void deferredDeletion()
    {
        markForDeletion(1);
        // Checked before anything waits, so it shows that updateUser() came back with the cascade
        // still to come.
        QCOMPARE(m_fixture.recorder().count(), 1);
        QCOMPARE(m_fixture.recorder().events().at(0).type.name(), QStringLiteral("UserUpdatedEngineEvent"));
        // QTRY_VERIFY keeps processing events while it polls, which gives the delayed deletion its
        // chance to run.
        QTRY_VERIFY(users()->findUserByUserId(1).isNull());
        // The order is part of the check. The tasks of attachment 10 go first, then private room 5
        // with both its members, then the membership in public room 1, which itself stays, then
        // picture and user. Room 5 reports 0 attachments because 11 is counted with the user: 10
        // and 11 make the 2 in the last event. Users 2 and 3 share a room with user 1 and user 4
        // does not, hence {1,2,3}. The memberships are gone by then, so that list has to be
        // gathered before they are deleted.
        QCOMPARE(summaries(),
                 (QStringList {"UserUpdatedEngineEvent[]", "AttachmentUploadTaskDeletedEngineEvent 10",
                               "AttachmentDownloadTaskDeletedEngineEvent 10", "UserToRoomRelationDeletedEngineEvent 1",
                               "UserToRoomRelationDeletedEngineEvent 2",
                               "RoomDeletedEngineEvent[m_roomId=5, m_deletedAttachmentIds.size()=0, "
                               "m_usersToNotify={1, 2}]",
                               "UserToRoomRelationDeletedEngineEvent 1", "UserPictureDeletedEngineEvent[m_userId=1]",
                               "UserDeletedEngineEvent[m_userId=1, m_deletedAttachmentIds.size()=2, "
                               "m_usersToNotify={1,2,3}]"}));
        const auto *deleted = m_fixture.recorder().as<UserDeletedEngineEvent>(m_fixture.recorder().count() - 1);
        QCOMPARE(deleted->userId(), qint64(1));
        QCOMPARE(deleted->deletedAttachmentIds(), (QVector<qint64> {10, 11}));
        QCOMPARE(deleted->usersToNotify(), (QVector<qint64> {1, 2, 3}));
        // His messages and attachments went without events of their own;
        // the other user's reply and its attachment stay.
        Storage *storage = m_fixture.storage();
        // Messages 1 and 3 and also reply 4, which user 1 wrote in his own thread, must be gone.
        QVERIFY(storage->textMessageDao()->selectTextMessageIdsByUserId(1).isEmpty());
        QCOMPARE(storage->textMessageDao()->selectTextMessageIdsByUserId(2), (QVector<qint64> {2}));
        QVERIFY(storage->attachmentDao()->attachmentIdsByUserId(1).isEmpty());
        QCOMPARE(storage->attachmentDao()->attachmentIdsByUserId(2), (QVector<qint64> {12}));
        QVERIFY(m_fixture.engine()->roomEngine()->findRoomByRoomId(5).isNull());
    }

    void secondDeferredDeletionFindsNoUser()
    {
        // Both updates find the user still there, and each starts a deletion of its own. The first
        // to run removes him and the second finds nobody.
        markForDeletion(3);
        markForDeletion(3);
        test_support::LogCapture log;
        // Waits for the log line, not for the user to vanish: he is gone after the first deletion,
        // when the second may still be pending.
        QTRY_COMPARE(engine_test::linesAt(log, QtCriticalMsg, userNotFoundText(3)), 1);
        QCOMPARE(m_fixture.recorder().texts().filter(QStringLiteral("UserDeletedEngineEvent")).size(), 1);
    }

    // The status alone carries the pending deletion across a restart.
    void pendingDeletionResumedByNextEngine()
    {
        // One hour, 3,600,000 ms, so the engine that receives the mark cannot carry it out before
        // it is closed.
        m_fixture.setUserDeletionDelayMs(60 * 60 * 1000);
        QVERIFY(m_fixture.reopen());
        markForDeletion(3);
        m_fixture.setUserDeletionDelayMs(DeletionDelayMs);
        QVERIFY(m_fixture.reopen());
        // The user must survive the reopening with his status, otherwise the wait below would
        // prove nothing about the second engine.
        QCOMPARE(users()->findUserByUserId(3).status(), UserStatus(UserStatus::DeletionInProgress));
        QTRY_VERIFY(users()->findUserByUserId(3).isNull());
        QVERIFY(!users()->findUserByUserId(2).isNull());
    }

    // The other user's reply is left without its thread.
    void orphansBreakNothing()
    {
        // The direct call does not wait for the delay, so the next line can check without a QTRY
        // macro. Reply 2 now points at message 1, which no longer exists.
        users()->deleteUser(1);
        QVERIFY(users()->findUserByUserId(1).isNull());
        // The three calls pass over the orphaned reply in turn: building the chart, clearing by
        // time, deleting the room. The catch turns a storage error into a failure that shows its
        // text.
        try {
            m_fixture.engine()->textMessageEngine()->discussionChartByRoomId(1);
            m_fixture.engine()->roomEngine()->clearChatHistory(1, TimeRange(0, 1000));
            m_fixture.engine()->roomEngine()->deleteRoom(1);
        } catch (const StorageException &error) {
            QFAIL(qPrintable(error.toString()));
        }
        QVERIFY(m_fixture.engine()->roomEngine()->findRoomByRoomId(1).isNull());
    }

    void lookups()
    {
        Storage *storage = m_fixture.storage();
        // Goes to the DAO and not through updateUser(), which would record an event and upset the
        // count of 0 at the end.
        storage->userDao()->updateUser(
            withEmailAddresses(storage_test::makeUser(2, QStringLiteral("u2")),
                               {QStringLiteral("Ann.Lind@Example.org"), QStringLiteral("second@example.org")}));
        // Outer blanks and letter case do not matter in the search, and the address was stored in
        // mixed case.
        QCOMPARE(users()->findUserByEmailAddress(QStringLiteral("  ann.LIND@example.ORG ")).userId(), qint64(2));
        // Only the first address of a user is searched; a match on the second one finds nobody.
        QVERIFY(users()->findUserByEmailAddress(QStringLiteral("second@example.org")).isNull());
        QCOMPARE(users()->findUserByUserName(QStringLiteral("u3")).userId(), qint64(3));
        // Unknown ids are dropped and the result is ascending whatever order was asked for: {4,
        // 99, 2} gives 2, 4.
        QCOMPARE(users()->selectUsersByUserIds({4, 99, 2}).userIds(), (QVector<qint64> {2, 4}));
        QVERIFY(users()->selectUsersByUserIds({}).isEmpty());
        QCOMPARE(users()->selectUsersByRoomId(1).userIds(), (QVector<qint64> {1, 2, 3}));
        QCOMPARE(users()->userIdsByRoomId(5).vector(), (QVector<qint64> {1, 2}));
        QVERIFY(users()->userIdsByRoomId(4).isEmpty());
        QVERIFY(users()->selectUsersByRoomId(4).isEmpty());
        QCOMPARE(users()->selectAllUsers().userIds(), (QVector<qint64> {1, 2, 3, 4}));
        QCOMPARE(m_fixture.recorder().count(), 0);
    }

    // The engine stores the hash it is given and never shows it.
    void passwordHashStaysOutOfLogsAndEvents()
    {
        const QString clearText = QStringLiteral("Sentinel-Password-4711");
        const QString stored = PasswordHash::make(User::passwordHashFromPassword(clearText), 1000);
        const User base = storage_test::makeUser(20, QStringLiteral("secret"));
        const User user(20, base.userName(), stored, UserStatus::Active, false, base.properties(), 1, 2);
        // Opened before the user is created, so the capture spans his whole life: create, update,
        // read, chart and deletion.
        test_support::LogCapture log;
        users()->createUser(user);
        users()->updateUser(withStatus(user, UserStatus::Suspended));
        const User readBack = users()->findUserByUserId(20);
        QVERIFY(PasswordHash::verify(clearText, readBack.passwordHash()));
        const UsersToRoomsChart chart = UsersToRoomsChartBuilder(20, m_fixture.engine()).build();
        // User 20 was put in no room, so the chart shows him alone.
        QCOMPARE(chart.userIdToLastModifiedPairs().keys(), QList<qint64> {20});
        // Logged so that the capture checks its text too.
        qDebug() << chart.toString();
        // The deletion belongs to the check as well, because it writes log lines and events about
        // the user.
        markForDeletion(20);
        QTRY_VERIFY(users()->findUserByUserId(20).isNull());
        QVERIFY(log.anyContains(QStringLiteral("User deleted successfully:")));
        // section() counts from 0, so these are the third and fourth parts between the $ signs.
        // They are searched for on their own, since a line could show a part without the whole
        // string.
        const QString salt = stored.section(QLatin1Char('$'), 2, 2);
        const QString key = stored.section(QLatin1Char('$'), 3, 3);
        for (const QString &secret : {stored, salt, key}) {
            QVERIFY(!log.anyContains(secret));
            for (const QString &text : m_fixture.recorder().texts())
                QVERIFY(!text.contains(secret));
        }
    }
};

TOLVAR_TEST_CLASS(UserEngineTest)
using UserEngineOverCacheTest = engine_test::OverStorageCache<UserEngineTest>;
TOLVAR_TEST_CLASS(UserEngineOverCacheTest)
#include "tst_user_engine.moc"
