/*
 * Puts a counting layer in front of the DAOs of a SQLite storage, so that a test can see how often
 * an operation was asked for and can make a chosen call fail. A call on a wrapper first passes
 * through hit(), which counts it and may throw, and only then goes on to the real DAO with the
 * same arguments. Each wrapper has its own counts and its own armed failure, so what is set on one
 * DAO has no effect on another. CountingStorage ties the wrappers to one adopted storage and hands
 * them out through the Storage interface, while its public members give the test the same objects
 * for arming failures beforehand and reading counts afterwards.
 */
#pragma once

#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/attachment_download_task.h"
#include "persistent_data_entities/attachment_list.h"
#include "persistent_data_entities/attachment_upload_task.h"
#include "persistent_data_entities/discussion_chart.h"
#include "persistent_data_entities/entity_id_range.h"
#include "persistent_data_entities/entity_id_to_last_modified_map.h"
#include "persistent_data_entities/issue_chart.h"
#include "persistent_data_entities/issue_filter.h"
#include "persistent_data_entities/room_list.h"
#include "persistent_data_entities/server_property.h"
#include "persistent_data_entities/text_message_list.h"
#include "persistent_data_entities/unread_text_messages_summary.h"
#include "persistent_data_entities/user_list.h"
#include "persistent_data_entities/user_picture.h"
#include "persistent_data_entities/user_to_room_relation_map.h"
#include "storage/attachment_dao.h"
#include "storage/attachment_download_task_dao.h"
#include "storage/attachment_upload_task_dao.h"
#include "storage/local_data_item_dao.h"
#include "storage/room_dao.h"
#include "storage/server_property_dao.h"
#include "storage/storage_exception.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "storage/text_message_dao.h"
#include "storage/user_dao.h"
#include "storage/user_picture_dao.h"
#include "storage/user_to_room_relation_dao.h"
#include "vudov_core/time_range.h"

#include <QHash>
#include <QString>

namespace storage_test {

// What the counting DAOs share: the calls per operation name, and a failure
// armed for the next call (of one operation, or of any).
class CallCounter {
public:
    // The name must be spelled exactly as hit() receives it: the method's own name, or that name
    // with "(range)" for the range overloads. An operation never called gives 0, and so does a
    // misspelt name, so an expectation of 0 calls passes with a typo in it. value() adds no entry,
    // so asking does not change the table.
    int count(const QString &operation) const { return m_counts.value(operation); }
    int total() const
    {
        // Sums all operations of this one DAO, the calls that threw included. After two
        // findUserByUserId and one insertUser the result is 3.
        int sum = 0;
        // Iterating a QHash this way yields its values, here the counts, and not the operation
        // names.
        for (const int count : m_counts)
            sum += count;
        return sum;
    }
    // Clears the counts only. A failure armed earlier stays armed, so a test can arm it, reset and
    // then count from zero up to the failing call.
    void resetCounts() { m_counts.clear(); }
    // The next matching call throws "database is locked" instead of reaching
    // the DAO; an empty operation matches any.
    void failNext(const QString &operation = QString())
    {
        // There is room for one armed failure. Arming again before it has fired replaces the
        // operation rather than queueing a second failure.
        m_failArmed = true;
        m_failOperation = operation;
    }

protected:
    // Has to run before the forwarded call, so that an armed failure leaves the real DAO
    // untouched. After failNext("insertUser"), a selectAllUsers passes and leaves the failure
    // armed, the next insertUser throws, and the insertUser after that reaches the DAO;
    // count("insertUser") is then 2, although only one of them was forwarded.
    void hit(const char *operation)
    {
        // The same string serves as the key of the count, the value compared with the armed
        // operation and the operation given to the exception, so a test sees one spelling in all
        // three.
        const QString name = QLatin1String(operation);
        // Counted ahead of the failure check, so a call that is about to throw is included.
        // operator[] starts a new name at 0.
        ++m_counts[name];
        if (m_failArmed && (m_failOperation.isEmpty() || m_failOperation == name)) {
            // Disarmed before the throw, because nothing after it runs. Otherwise a retry of the
            // same operation would fail again and again.
            m_failArmed = false;
            throw StorageException(name, QStringLiteral("database is locked"));
        }
    }

private:
    // Holds an entry only for operations called since construction or the last reset.
    QHash<QString, int> m_counts;
    // A flag apart from the operation name, since an empty name is itself a valid request and
    // cannot also mean that nothing is armed.
    bool m_failArmed = false;
    // Keeps its old value after the failure has fired; it is read only while m_failArmed is set.
    QString m_failOperation;
};

// One forwarding operation that counts itself under its own name.
#define STORAGE_TEST_FORWARD(Result, name, parameters, arguments) \
    Result name parameters override \
    { \
        hit(#name); \
        return m_dao->name arguments; \
    }

// Being both the DAO interface and the counter, one object can be passed wherever a Dao pointer is
// expected and still be questioned by the test. The concrete wrappers below add only the
// forwarding methods and inherit this constructor.
template <typename Dao>
class CountingDao : public Dao, public CallCounter {
public:
    explicit CountingDao(Dao *dao)
        : m_dao(dao)
    {
    }

protected:
    // Borrowed, never deleted here: the real DAO must outlive every call made through the wrapper.
    Dao *m_dao;
};

class CountingUserDao : public CountingDao<UserDao> {
public:
    using CountingDao::CountingDao;
    // The parentheses around the last two arguments keep commas in a parameter list from splitting
    // the macro's arguments. The override in the macro makes the build fail when a signature no
    // longer matches the interface. Returning the forwarded call also works for void operations,
    // as C++ lets a void function return a void expression.
    STORAGE_TEST_FORWARD(qint64, nextUserId, (), ())
    STORAGE_TEST_FORWARD(void, insertUser, (const User &user), (user))
    STORAGE_TEST_FORWARD(void, deleteUserByUserId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(void, updateUser, (const User &user), (user))
    STORAGE_TEST_FORWARD(User, findUserByUserId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(User, findUserByUserName, (const QString &name), (name))
    STORAGE_TEST_FORWARD(UserList, selectAllUsers, (), ())
};

// An exception from the real DAO passes through unchanged, and the call that caused it has been
// counted by then.
class CountingUserPictureDao : public CountingDao<UserPictureDao> {
public:
    using CountingDao::CountingDao;
    STORAGE_TEST_FORWARD(void, insertUserPicture, (const UserPicture &picture), (picture))
    STORAGE_TEST_FORWARD(void, updateUserPicture, (const UserPicture &picture), (picture))
    STORAGE_TEST_FORWARD(void, deleteUserPictureByUserId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(UserPicture, findUserPictureByUserId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(QByteArray, usersPicturesChecksumByUsersIds, (const QVector<qint64> &ids), (ids))
    STORAGE_TEST_FORWARD(qint64, userPictureLastModifiedUtcMillisByUserId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(qint64, userPictureCount, (), ())
};

class CountingRoomDao : public CountingDao<RoomDao> {
public:
    using CountingDao::CountingDao;
    STORAGE_TEST_FORWARD(qint64, nextRoomId, (), ())
    STORAGE_TEST_FORWARD(void, insertRoom, (const Room &room), (room))
    STORAGE_TEST_FORWARD(void, updateRoom, (const Room &room), (room))
    STORAGE_TEST_FORWARD(Room, findRoomByRoomId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(RoomList, selectAllRooms, (), ())
    STORAGE_TEST_FORWARD(void, deleteRoomByRoomId, (qint64 id), (id))
};

// Where an operation takes two ids, both are qint64, so a swapped order in the forwarded arguments
// would still compile and quietly address another pair. Keep the names in the order of the
// parameter list.
class CountingUserToRoomRelationDao : public CountingDao<UserToRoomRelationDao> {
public:
    using CountingDao::CountingDao;
    STORAGE_TEST_FORWARD(void, insertUserToRoomRelation, (const UserToRoomRelation &relation), (relation))
    STORAGE_TEST_FORWARD(void, updateUserToRoomRelation, (const UserToRoomRelation &relation), (relation))
    STORAGE_TEST_FORWARD(void, deleteAllUserToRoomRelationsByUserId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(void, deleteAllUserToRoomRelationsByRoomId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(void, deleteUserToRoomRelationByUserIdAndRoomId, (qint64 userId, qint64 roomId),
                         (userId, roomId))
    STORAGE_TEST_FORWARD(UserToRoomRelationList, selectUserToRoomRelationsByUserId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(UserToRoomRelationList, selectUserToRoomRelationsByRoomId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(UserToRoomRelationList, selectUserToRoomRelationsByRoomIds, (const QVector<qint64> &ids),
                         (ids))
    STORAGE_TEST_FORWARD(UserToRoomRelationMap, selectAllUserToRoomRelations, (), ())
    STORAGE_TEST_FORWARD(UserToRoomRelation, findUserToRoomRelationByUserIdAndRoomId, (qint64 userId, qint64 roomId),
                         (userId, roomId))
    STORAGE_TEST_FORWARD(FlatSet<qint64>, userIdsByMutualRooms, (qint64 id), (id))
};

// Counts are per call, not per row or id: selectTextMessagesByTextMessageIds with 300 ids adds 1,
// while looking up the same messages one by one with findTextMessageByTextMessageId adds 300.
class CountingTextMessageDao : public CountingDao<TextMessageDao> {
public:
    using CountingDao::CountingDao;
    STORAGE_TEST_FORWARD(qint64, nextTextMessageId, (), ())
    STORAGE_TEST_FORWARD(void, insertTextMessage, (const TextMessage &message), (message))
    STORAGE_TEST_FORWARD(void, updateTextMessage, (const TextMessage &message), (message))
    STORAGE_TEST_FORWARD(void, deleteTextMessageByTextMessageId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(void, deleteTextMessagesByUserId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(void, deleteTextMessagesByRoomId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(void, deleteTextMessagesByRoomIdAndTextMessageIdRange,
                         (qint64 roomId, const EntityIdRange &range), (roomId, range))
    STORAGE_TEST_FORWARD(TextMessage, findTextMessageByTextMessageId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(TextMessage, lastTextMessageByUserIdAndRoomId, (qint64 userId, qint64 roomId),
                         (userId, roomId))
    STORAGE_TEST_FORWARD(TextMessage, lastTopLevelTextMessageInRoom, (qint64 id), (id))
    STORAGE_TEST_FORWARD(TextMessageList, selectTextMessagesByRoomIdsAndTextMessageType,
                         (const QVector<qint64> &ids, TextMessageType type), (ids, type))
    STORAGE_TEST_FORWARD(IssueChart, issueChart, (const IssueFilter &filter), (filter))
    STORAGE_TEST_FORWARD(QVector<qint64>, selectAllTextMessageIds, (), ())
    STORAGE_TEST_FORWARD(QVector<qint64>, selectTextMessageIdsByUserId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(QVector<qint64>, selectTextMessageIdsByUserIdAndRoomId, (qint64 userId, qint64 roomId),
                         (userId, roomId))
    STORAGE_TEST_FORWARD(TextMessageList, selectTextMessagesByTextMessageIds, (const QVector<qint64> &ids), (ids))
    EntityIdToLastModifiedMap textMessageIdToLastModifiedMap(qint64 roomId) override
    {
        // Written out by hand because the macro counts under the bare method name, which would
        // merge the two overloads into one count.
        hit("textMessageIdToLastModifiedMap");
        return m_dao->textMessageIdToLastModifiedMap(roomId);
    }
    EntityIdToLastModifiedMap textMessageIdToLastModifiedMap(qint64 roomId, const EntityIdRange &range) override
    {
        // The suffix is part of the key. failNext("textMessageIdToLastModifiedMap") leaves this
        // overload alone; to fail it, the test has to name it with "(range)".
        hit("textMessageIdToLastModifiedMap(range)");
        return m_dao->textMessageIdToLastModifiedMap(roomId, range);
    }
    STORAGE_TEST_FORWARD(QByteArray, textMessageSummaryChecksumByRoomId, (qint64 roomId, int pageSize),
                         (roomId, pageSize))
    STORAGE_TEST_FORWARD(TextMessageList, selectLatestTextMessagesInRoom, (qint64 roomId, qint64 id, int limit),
                         (roomId, id, limit))
    STORAGE_TEST_FORWARD(UnreadTextMessagesSummary, unreadTextMessagesSummaryByUserId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(void, setTextMessageReadTimestampsByTextMessageIds,
                         (const QVector<qint64> &ids, qint64 userId, qint64 readUtcMillis),
                         (ids, userId, readUtcMillis))
    STORAGE_TEST_FORWARD(QVector<qint64>, setReadTimestampsForUnreadTextMessagesInRoom,
                         (qint64 roomId, qint64 userId, qint64 readUtcMillis), (roomId, userId, readUtcMillis))
    STORAGE_TEST_FORWARD(QVector<qint64>, selectUserIdsWhoCreatedTextMessagesInRoom, (qint64 id), (id))
    STORAGE_TEST_FORWARD(DiscussionChart, discussionChartByRoomId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(qint64, textMessageCount, (), ())
    STORAGE_TEST_FORWARD(EntityIdRange, topLevelTextMessageIdRangeByRoomIdAndCreatedTimeRange,
                         (qint64 roomId, const TimeRange &timeRange), (roomId, timeRange))
};

class CountingAttachmentDao : public CountingDao<AttachmentDao> {
public:
    using CountingDao::CountingDao;
    STORAGE_TEST_FORWARD(qint64, nextAttachmentId, (), ())
    STORAGE_TEST_FORWARD(void, insertAttachment, (const Attachment &attachment), (attachment))
    STORAGE_TEST_FORWARD(void, updateAttachment, (const Attachment &attachment), (attachment))
    STORAGE_TEST_FORWARD(void, deleteAttachmentByAttachmentId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(void, deleteAttachmentsByRoomId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(Attachment, findAttachmentByAttachmentId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(AttachmentList, selectAttachmentsByTextMessageId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(AttachmentList, selectAttachmentsByAttachmentIds, (const QVector<qint64> &ids), (ids))
    EntityIdToLastModifiedMap attachmentIdToLastModifiedMap(qint64 roomId, const EntityIdRange &range) override
    {
        // Same naming as for the text message maps, so a test can tell a read of a range from a
        // read of the whole room.
        hit("attachmentIdToLastModifiedMap(range)");
        return m_dao->attachmentIdToLastModifiedMap(roomId, range);
    }
    EntityIdToLastModifiedMap attachmentIdToLastModifiedMap(qint64 roomId) override
    {
        hit("attachmentIdToLastModifiedMap");
        return m_dao->attachmentIdToLastModifiedMap(roomId);
    }
    STORAGE_TEST_FORWARD(QVector<qint64>, attachmentIdsByUserId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(void, deleteAttachmentsByTextMessageId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(void, deleteAttachmentsByUserId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(QByteArray, attachmentSummaryChecksumByRoomId, (qint64 roomId, int pageSize),
                         (roomId, pageSize))
    STORAGE_TEST_FORWARD(qint64, attachmentCount, (), ())
};

// A result type such as QList<AttachmentUploadTask> fits into one macro argument as it has no
// comma. A template with two parameters would be split at its comma and needs an alias or a method
// written by hand.
class CountingAttachmentUploadTaskDao : public CountingDao<AttachmentUploadTaskDao> {
public:
    using CountingDao::CountingDao;
    STORAGE_TEST_FORWARD(void, insertAttachmentUploadTask, (const AttachmentUploadTask &task), (task))
    STORAGE_TEST_FORWARD(void, updateAttachmentUploadTask, (const AttachmentUploadTask &task), (task))
    STORAGE_TEST_FORWARD(void, deleteAttachmentUploadTaskByAttachmentId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(AttachmentUploadTask, findAttachmentUploadTaskByAttachmentId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(QList<AttachmentUploadTask>, selectAllAttachmentUploadTasks, (), ())
};

class CountingAttachmentDownloadTaskDao : public CountingDao<AttachmentDownloadTaskDao> {
public:
    using CountingDao::CountingDao;
    STORAGE_TEST_FORWARD(void, insertAttachmentDownloadTask, (const AttachmentDownloadTask &task), (task))
    STORAGE_TEST_FORWARD(void, updateAttachmentDownloadTask, (const AttachmentDownloadTask &task), (task))
    STORAGE_TEST_FORWARD(void, deleteAttachmentDownloadTaskByAttachmentId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(AttachmentDownloadTask, findAttachmentDownloadTaskByAttachmentId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(QList<AttachmentDownloadTask>, selectAllAttachmentDownloadTasks, (), ())
};

class CountingLocalDataItemDao : public CountingDao<LocalDataItemDao> {
public:
    using CountingDao::CountingDao;
    STORAGE_TEST_FORWARD(qint64, nextLocalDataItemId, (), ())
    STORAGE_TEST_FORWARD(void, insertLocalDataItem, (const LocalDataItem &item), (item))
    STORAGE_TEST_FORWARD(void, updateLocalDataItem, (const LocalDataItem &item), (item))
    STORAGE_TEST_FORWARD(LocalDataItem, findLocalDataItemByLocalDataItemId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(LocalDataItemList, selectLocalDataItemsByDataType,
                         (const LocalDataItemDataType &type, int limit), (type, limit))
    STORAGE_TEST_FORWARD(void, deleteLocalDataItemByLocalDataItemId, (qint64 id), (id))
    STORAGE_TEST_FORWARD(void, deleteLocalDataItemsByDataType, (const LocalDataItemDataType &type), (type))
};

// The macro is undefined after this class, so a further counting DAO has to be declared above that
// point.
class CountingServerPropertyDao : public CountingDao<ServerPropertyDao> {
public:
    using CountingDao::CountingDao;
    STORAGE_TEST_FORWARD(void, insertServerProperty, (const ServerProperty &property), (property))
    STORAGE_TEST_FORWARD(void, updateServerProperty, (const ServerProperty &property), (property))
    STORAGE_TEST_FORWARD(ServerProperty, findServerPropertyByServerPropertyType, (const ServerPropertyType &type),
                         (type))
};

#undef STORAGE_TEST_FORWARD

// A storage whose DAOs count their calls on the way to those of a SQLite
// storage, which it adopts.
class CountingStorage : public Storage {
public:
    // The storage must not be null, as its DAO getters are called in the initialiser list. The
    // wrappers keep the pointers obtained here and do not ask for them again.
    explicit CountingStorage(StorageImpl *storage)
        : Storage(nullptr)
        , m_storage(storage)
        , users(storage->userDao())
        , userPictures(storage->userPictureDao())
        , rooms(storage->roomDao())
        , relations(storage->userToRoomRelationDao())
        , textMessages(storage->textMessageDao())
        , attachments(storage->attachmentDao())
        , uploads(storage->attachmentUploadTaskDao())
        , downloads(storage->attachmentDownloadTaskDao())
        , localDataItems(storage->localDataItemDao())
        , serverProperties(storage->serverPropertyDao())
    {
        // From here on Qt's parent ownership deletes the storage, so the caller must have given up
        // its own, for instance with release() on a unique_ptr. Children are deleted in the base
        // class destructor, after the members, so the real DAOs are still there while the wrappers
        // are destroyed.
        storage->setParent(this);
    }

    // The getters return the addresses of members: the same pointer on every call, valid as long
    // as this storage lives, and not to be deleted by the receiver. Asking for a DAO is not
    // counted, only the operations called on it.
    UserDao *userDao() override { return &users; }
    UserPictureDao *userPictureDao() override { return &userPictures; }
    RoomDao *roomDao() override { return &rooms; }
    UserToRoomRelationDao *userToRoomRelationDao() override { return &relations; }
    TextMessageDao *textMessageDao() override { return &textMessages; }
    AttachmentDao *attachmentDao() override { return &attachments; }
    AttachmentUploadTaskDao *attachmentUploadTaskDao() override { return &uploads; }
    AttachmentDownloadTaskDao *attachmentDownloadTaskDao() override { return &downloads; }
    LocalDataItemDao *localDataItemDao() override { return &localDataItems; }
    ServerPropertyDao *serverPropertyDao() override { return &serverProperties; }
    // Answered by the adopted storage without counting; the reference is the one that storage
    // returns.
    const QString &databaseFilePathName() override { return m_storage->databaseFilePathName(); }
    // The way around the counters: operations on the DAOs of this storage change no count and do
    // not set off an armed failure, which suits preparing or checking data in the middle of a
    // test.
    StorageImpl *storage() const { return m_storage; }

private:
    // Not an owning pointer; the parent link set in the constructor takes care of deletion.
    StorageImpl *m_storage;

public:
    // Public so that a test can write users.failNext("insertUser") or users.count("insertUser")
    // directly, which the UserDao pointer from userDao() does not offer. The members are declared
    // in the order in which the constructor initialises them.
    CountingUserDao users;
    CountingUserPictureDao userPictures;
    CountingRoomDao rooms;
    CountingUserToRoomRelationDao relations;
    CountingTextMessageDao textMessages;
    CountingAttachmentDao attachments;
    CountingAttachmentUploadTaskDao uploads;
    CountingAttachmentDownloadTaskDao downloads;
    CountingLocalDataItemDao localDataItems;
    CountingServerPropertyDao serverProperties;
};

} // namespace storage_test
