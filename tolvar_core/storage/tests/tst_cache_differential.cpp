/*
 * Runs one random sequence of writes against two storages with equal contents, one reached through
 * the caches and one through its plain DAOs, and compares all their answers after each write. A
 * side bundles the DAO pointers of one storage, so the same write and the same reads can be
 * applied to both. Random values are drawn once per step, before either side is used, and the seed
 * is part of the failure texts so that a run can be repeated. At intervals both files are locked
 * by other connections to check that failed reads leave nothing in the caches.
 */
#include "persistent_data_entities/attachment_download_task.h"
#include "persistent_data_entities/attachment_list.h"
#include "persistent_data_entities/attachment_upload_task.h"
#include "persistent_data_entities/entity_id_range.h"
#include "persistent_data_entities/entity_id_to_last_modified_map.h"
#include "persistent_data_entities/room_list.h"
#include "persistent_data_entities/server_property.h"
#include "persistent_data_entities/smtp_server_options.h"
#include "persistent_data_entities/user_list.h"
#include "persistent_data_entities/user_to_room_relation_map.h"
#include "storage/storage_cache/src/impl/attachment_cache.h"
#include "storage/storage_cache/src/impl/attachment_task_caches.h"
#include "storage/storage_cache/src/impl/room_cache.h"
#include "storage/storage_cache/src/impl/server_property_cache.h"
#include "storage/storage_cache/src/impl/user_cache.h"
#include "storage/storage_cache/src/impl/user_to_room_relation_cache.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/text_message_dao.h"
#include "storage_testing/storage_test_util.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

using namespace storage_cache_impl;

namespace {

// Every 500th step is a check under a lock instead of a write, so a full run makes 2994 writes and
// 6 lock checks.
constexpr int StepCount = 3000;
// Small id ranges make the writes hit the same rows again and again. Only users 1 to 6 and rooms 1
// to 5 exist at the start, and writes draw from 0 to one past the maximum, so updates and deletes
// often name rows that are absent.
constexpr qint64 MaxUserId = 8;
constexpr qint64 MaxRoomId = 7;
constexpr qint64 CreatedRoomCount = 5;
constexpr qint64 TextMessageCount = 30;
constexpr qint64 MaxAttachmentId = 40;
// The first six names belong to the users created at the start. Writes draw from all ten, so
// inserts and updates also run into names that another user has.
const QStringList UserNames {"ann", "bo", "cy", "di", "ed", "fay", "gus", "hal", "ida", "jo"};
// Zero, negative sizes and both ends of int stand beside ordinary ones. There are more sizes here
// than a room keeps checksums for, so the replacement of old ones is exercised too.
const QVector<int> PageSizes {0, -1, -2147483647 - 1, 1, 2, 3, 7, 50, 100, 2147483647};

// The DAOs one side answers through: the caches over one storage, or the
// plain DAOs of another.
struct Side {
    // The pointers are borrowed; the storage or the caches behind them must outlive the side.
    UserDao *users = nullptr;
    RoomDao *rooms = nullptr;
    UserToRoomRelationDao *relations = nullptr;
    AttachmentDao *attachments = nullptr;
    AttachmentUploadTaskDao *uploads = nullptr;
    AttachmentDownloadTaskDao *downloads = nullptr;
    ServerPropertyDao *serverProperties = nullptr;
    // Does nothing unless replaced, so a drawn "clear" empties the caches on one side and leaves
    // the plain side as it is. Since clearing must not change an answer, both sides still have to
    // agree.
    std::function<void()> clear = []() {};
};

// The caches of this part over one storage.
struct Caches {
    // Each cache is put over the matching DAO of one storage, so the storage must stay open for as
    // long as these caches are used.
    explicit Caches(Storage *storage)
        : users(storage->userDao())
        , rooms(storage->roomDao())
        , relations(storage->userToRoomRelationDao())
        , attachments(storage->attachmentDao())
        , uploads(storage->attachmentUploadTaskDao())
        , downloads(storage->attachmentDownloadTaskDao())
        , serverProperties(storage->serverPropertyDao())
    {
    }
    Side side()
    {
        // The side points at the members of this object, and its clear function captures this
        // object's address. It must not be used after the caches have been destroyed or replaced.
        Side side {&users, &rooms, &relations, &attachments, &uploads, &downloads, &serverProperties};
        side.clear = [this]() {
            users.clear();
            rooms.clear();
            relations.clear();
            attachments.clear();
            uploads.clear();
            downloads.clear();
            serverProperties.clear();
        };
        return side;
    }

    UserCache users;
    RoomCache rooms;
    UserToRoomRelationCache relations;
    AttachmentCache attachments;
    AttachmentUploadTaskCache uploads;
    AttachmentDownloadTaskCache downloads;
    ServerPropertyCache serverProperties;
};

Side plainSide(Storage *storage)
{
    // The clear function is left at its default, because a plain DAO has nothing to empty.
    return Side {storage->userDao(),
                 storage->roomDao(),
                 storage->userToRoomRelationDao(),
                 storage->attachmentDao(),
                 storage->attachmentUploadTaskDao(),
                 storage->attachmentDownloadTaskDao(),
                 storage->serverPropertyDao()};
}

template <typename List, typename Text>
QString sortedText(List list, Text text)
{
    // Sorting the texts makes the comparison independent of the order in which a list arrives; a
    // missing, extra or changed item still shows.
    QStringList texts;
    for (const auto &item : list)
        texts << text(item);
    texts.sort();
    return texts.join(QLatin1Char('|'));
}

QString userText(const User &user)
{
    // Adds the password hash explicitly, so that an outdated hash in a cached user shows up
    // whatever toString() prints.
    return user.toString() + QLatin1Char('#') + user.passwordHash();
}

QString attachmentsText(const AttachmentList &attachments)
{
    // Works on a copy, as the argument is const, and sorts by numeric id, so that two lists
    // differing only in order give the same text.
    QList<Attachment> sorted = attachments;
    std::sort(sorted.begin(), sorted.end(),
              [](const Attachment &a, const Attachment &b) { return a.attachmentId() < b.attachmentId(); });
    QStringList texts;
    for (const Attachment &attachment : sorted)
        texts << attachment.toString();
    return texts.join(QLatin1Char('|'));
}

QString idsText(QVector<qint64> ids)
{
    // The vector was passed by value, so sorting it here leaves the caller's answer alone.
    // Duplicates are kept and would show as a difference.
    std::sort(ids.begin(), ids.end());
    QStringList texts;
    for (const qint64 id : ids)
        texts << QString::number(id);
    return texts.join(QLatin1Char(','));
}

UserToRoomRelation relation(qint64 userId, qint64 roomId, bool flag)
{
    UserToRoomRelationProperties properties;
    // The flag is the only property that varies between relations of the same pair, so it is what
    // makes a missed update visible.
    properties.setIsPinned(flag);
    return UserToRoomRelation(userId, roomId, properties);
}

// The random parts of one round of reads, drawn once for both sides.
struct ReadPlan {
    // Kept apart from the reads because a draw made during them would give the two sides different
    // questions, and would move the random sequence on twice.
    QVector<qint64> attachmentIds;
    QVector<qint64> roomIds;
    QVector<QPair<qint64, qint64>> pairs;
    EntityIdRange range;
    QVector<int> pageSizes;
};

// Every read of the caches of this part, one line each, "throws" for a
// failed one.
QStringList readAll(const Side &side, const ReadPlan &plan)
{
    // The reads run in a fixed order and each adds exactly one line, even when it fails. The lists
    // of two sides therefore have equal length for the same plan and can be compared by index.
    QStringList lines;
    const auto read = [&lines](const QString &label, const std::function<QString()> &answer) {
        try {
            // The answer is worked out before anything is appended, so a read that throws leaves
            // no half line behind and gets only the "throws" line. Catching here also lets the
            // remaining reads go on after a failure.
            lines << label + QStringLiteral(": ") + answer();
        } catch (const StorageException &) {
            lines << label + QStringLiteral(": throws");
        }
    };
    read(QStringLiteral("users"), [&]() { return sortedText(side.users->selectAllUsers(), userText); });
    // Goes from 0 to 9, one step beyond the named range at each end, so that ids which are mostly
    // absent are asked for in every round.
    for (qint64 id = 0; id <= MaxUserId + 1; ++id)
        read(QStringLiteral("user %1").arg(id), [&]() { return userText(side.users->findUserByUserId(id)); });
    // "Ann" differs from the existing "ann" only in case. Whichever way the storage treats case, a
    // cache that looks names up in memory has to treat it the same way.
    for (const QString &name : UserNames + QStringList {QStringLiteral("Ann")})
        read(QStringLiteral("user ") + name, [&]() { return userText(side.users->findUserByUserName(name)); });
    read(QStringLiteral("rooms"),
         [&]() { return sortedText(side.rooms->selectAllRooms(), [](const Room &room) { return room.toString(); }); });
    for (qint64 id = 0; id <= MaxRoomId + 1; ++id)
        read(QStringLiteral("room %1").arg(id), [&]() { return side.rooms->findRoomByRoomId(id).toString(); });

    for (qint64 id = 1; id <= MaxUserId; ++id) {
        read(QStringLiteral("relations of user %1").arg(id),
             [&]() { return side.relations->selectUserToRoomRelationsByUserId(id).toString(); });
        read(QStringLiteral("mutual %1").arg(id),
             [&]() { return idsText(side.relations->userIdsByMutualRooms(id).vector()); });
    }
    for (qint64 id = 1; id <= MaxRoomId; ++id)
        read(QStringLiteral("relations of room %1").arg(id),
             [&]() { return side.relations->selectUserToRoomRelationsByRoomId(id).toString(); });
    // The drawn room ids may repeat and may include 0 and 8, so duplicates and rooms that do not
    // exist are covered here.
    read(QStringLiteral("relations of rooms"),
         [&]() { return side.relations->selectUserToRoomRelationsByRoomIds(plan.roomIds).toString(); });
    read(QStringLiteral("all relations"),
         [&]() { return side.relations->selectAllUserToRoomRelations().values().toString(); });
    for (const auto &pair : plan.pairs)
        read(QStringLiteral("pair %1:%2").arg(pair.first).arg(pair.second), [&]() {
            // An absent relation gets the text "null" of its own; a found one is put in a list of
            // one to be printed with the list's toString().
            const UserToRoomRelation found =
                side.relations->findUserToRoomRelationByUserIdAndRoomId(pair.first, pair.second);
            return found.isNull() ? QStringLiteral("null") : UserToRoomRelationList {found}.toString();
        });

    for (qint64 id = 0; id <= MaxAttachmentId + 1; ++id)
        read(QStringLiteral("attachment %1").arg(id),
             [&]() { return side.attachments->findAttachmentByAttachmentId(id).toString(); });
    for (qint64 id = 1; id <= TextMessageCount + 1; ++id)
        read(QStringLiteral("attachments of message %1").arg(id),
             [&]() { return attachmentsText(side.attachments->selectAttachmentsByTextMessageId(id)); });
    read(QStringLiteral("attachments by ids"),
         [&]() { return attachmentsText(side.attachments->selectAttachmentsByAttachmentIds(plan.attachmentIds)); });
    for (qint64 room = 1; room <= MaxRoomId; ++room) {
        read(QStringLiteral("map of room %1").arg(room),
             [&]() { return side.attachments->attachmentIdToLastModifiedMap(room).toString(); });
        read(QStringLiteral("map of room %1 in %2").arg(room).arg(plan.range.toString()),
             [&]() { return side.attachments->attachmentIdToLastModifiedMap(room, plan.range).toString(); });
        // The plan holds two page sizes, which may be equal; the second checksum then repeats the
        // first question and can be answered from what has just been kept.
        for (const int pageSize : plan.pageSizes)
            read(QStringLiteral("checksum of room %1 by %2").arg(room).arg(pageSize), [&]() {
                return QString::fromLatin1(side.attachments->attachmentSummaryChecksumByRoomId(room, pageSize).toHex());
            });
    }
    read(QStringLiteral("attachment count"), [&]() { return QString::number(side.attachments->attachmentCount()); });
    for (qint64 user = 1; user <= 2; ++user)
        read(QStringLiteral("attachments of user %1").arg(user),
             [&]() { return idsText(side.attachments->attachmentIdsByUserId(user)); });

    read(QStringLiteral("uploads"), [&]() {
        return sortedText(side.uploads->selectAllAttachmentUploadTasks(),
                          [](const AttachmentUploadTask &task) { return task.toString(); });
    });
    read(QStringLiteral("downloads"), [&]() {
        return sortedText(side.downloads->selectAllAttachmentDownloadTasks(),
                          [](const AttachmentDownloadTask &task) { return task.toString(); });
    });
    // These ids are drawn for attachments and used again for the tasks, which are written under
    // the same range of ids.
    for (const qint64 id : plan.attachmentIds) {
        read(QStringLiteral("upload %1").arg(id),
             [&]() { return side.uploads->findAttachmentUploadTaskByAttachmentId(id).toString(); });
        read(QStringLiteral("download %1").arg(id),
             [&]() { return side.downloads->findAttachmentDownloadTaskByAttachmentId(id).toString(); });
    }
    // The random writes touch only the first two types, so the third checks that a property nobody
    // wrote stays the same on both sides.
    for (const ServerPropertyType type : {ServerPropertyType::TolvarServerId, ServerPropertyType::SmtpServerOptions,
                                          ServerPropertyType::WebApiAccessTokens})
        read(QStringLiteral("property %1").arg(type.value()), [&]() {
            // The raw data is added in hexadecimal, so that two properties whose printed texts
            // agree but whose bytes differ are still told apart.
            const ServerProperty property = side.serverProperties->findServerPropertyByServerPropertyType(type);
            return property.toString() + QLatin1Char('#') + QString::fromLatin1(property.data().toHex());
        });
    return lines;
}

} // namespace

// The caches of this part over one storage against the plain DAOs of another
// storage on its own file, step by step in a seeded random sequence.
class CacheDifferentialTest : public QObject {
    Q_OBJECT

    storage_test::StorageFile m_cachedFile;
    // A separate file for the plain side. On a shared file the second run of each write would meet
    // the result of the first, and an insert would find its row already there.
    storage_test::StorageFile m_plainFile;
    std::unique_ptr<Caches> m_caches;
    Side m_cached;
    Side m_plain;
    std::mt19937_64 m_random;
    // Kept so that it can be printed with a failure and given back through the environment
    // variable.
    quint64 m_seed = 0;

    // Both ends are inclusive. The way a distribution maps the engine's numbers to a range is left
    // to the standard library, so a seed repeats a sequence only with the same library.
    qint64 draw(qint64 low, qint64 high) { return std::uniform_int_distribution<qint64>(low, high)(m_random); }
    bool coin() { return draw(0, 1) == 1; }

    // Both files alike: users 1 to 6, rooms 1 to 5, messages 1 to 30 by
    // users 1 and 2, spread over the rooms.
    void populate(StorageImpl *storage)
    {
        // User 1 is "ann" and user 6 is "fay"; ids 7 and 8 stay free for inserts. Users and rooms
        // are created before the messages that refer to them.
        for (qint64 id = 1; id <= MaxUserId - 2; ++id)
            storage->userDao()->insertUser(storage_test::makeUser(id, UserNames.at(int(id - 1))));
        for (qint64 id = 1; id <= CreatedRoomCount; ++id)
            storage->roomDao()->insertRoom(storage_test::makeRoom(id, QStringLiteral("room %1").arg(id)));
        // Message 1 goes to room 2 and user 2, message 5 to room 1 and user 2, message 10 to room
        // 1 and user 1. Each room gets six messages.
        for (qint64 id = 1; id <= TextMessageCount; ++id)
            storage->textMessageDao()->insertTextMessage(
                storage_test::makeTextMessage(id, 1 + id % CreatedRoomCount, 1 + id % 2));
    }

    ReadPlan drawReadPlan()
    {
        ReadPlan plan;
        // The draw in the loop's start is made once and fixes the length, here one to five ids.
        // The ids run from 0 to 41 and may repeat.
        for (int i = int(draw(1, 5)); i > 0; --i)
            plan.attachmentIds << draw(0, MaxAttachmentId + 1);
        for (int i = int(draw(1, 4)); i > 0; --i)
            plan.roomIds << draw(0, MaxRoomId + 1);
        for (int i = 0; i < 6; ++i)
            plan.pairs << qMakePair(draw(0, MaxUserId + 1), draw(0, MaxRoomId + 1));
        // The two ends are drawn independently, so about half of the ranges are the wrong way
        // round and must give the same answer on both sides too.
        plan.range = EntityIdRange(draw(0, MaxAttachmentId), draw(0, MaxAttachmentId));
        plan.pageSizes << PageSizes.at(int(draw(0, PageSizes.size() - 1)))
                       << PageSizes.at(int(draw(0, PageSizes.size() - 1)));
        return plan;
    }

    // One random write (or clear) as an operation on a side, with its text.
    QPair<QString, std::function<void(const Side &)>> drawWrite()
    {
        // All values are drawn before a kind of write is chosen, and the operations capture them
        // by copy. Both sides therefore run the identical write, although the operation is called
        // twice and only after this method has returned.
        const qint64 user = draw(0, MaxUserId + 1);
        const qint64 room = draw(0, MaxRoomId + 1);
        const qint64 message = draw(1, TextMessageCount + 1);
        const qint64 attachment = draw(0, MaxAttachmentId + 1);
        const QString name = UserNames.at(int(draw(0, UserNames.size() - 1)));
        const qint64 time = draw(1, 5000);
        const bool flag = coin();
        // The weights lie in the number of labels: of 22 equally likely values, three insert an
        // attachment, two update one, two insert a relation, and most other kinds have a single
        // one. More inserts keep rooms and relations from running empty.
        switch (draw(0, 21)) {
        case 0:
            return {QStringLiteral("insert user %1 %2").arg(user).arg(name),
                    [=](const Side &side) { side.users->insertUser(storage_test::makeUser(user, name)); }};
        // The hash is derived from the name, while status, flag and times come from draws of their
        // own, so an update changes several fields at once and an outdated cached user is easy to
        // tell.
        case 1:
            return {QStringLiteral("update user %1 %2").arg(user).arg(name), [=](const Side &side) {
                        side.users->updateUser(User(user, name, name + QStringLiteral("-hash"),
                                                    flag ? UserStatus::Active : UserStatus::Suspended, flag,
                                                    UserProperties(), time, time + 1));
                    }};
        case 2:
            return {QStringLiteral("delete user %1").arg(user),
                    [=](const Side &side) { side.users->deleteUserByUserId(user); }};
        case 3:
            return {QStringLiteral("insert room %1").arg(room), [=](const Side &side) {
                        side.rooms->insertRoom(
                            storage_test::makeRoom(room, name, flag ? RoomType::Public : RoomType::Private));
                    }};
        case 4:
            return {QStringLiteral("update room %1").arg(room), [=](const Side &side) {
                        side.rooms->updateRoom(Room(room, flag ? RoomType::Public : RoomType::Private, name,
                                                    RoomProperties(), time, time + 7));
                    }};
        case 5:
            return {QStringLiteral("delete room %1").arg(room),
                    [=](const Side &side) { side.rooms->deleteRoomByRoomId(room); }};
        case 6:
        case 7:
            return {QStringLiteral("insert relation %1:%2").arg(user).arg(room),
                    [=](const Side &side) { side.relations->insertUserToRoomRelation(relation(user, room, flag)); }};
        case 8:
            return {QStringLiteral("update relation %1:%2").arg(user).arg(room),
                    [=](const Side &side) { side.relations->updateUserToRoomRelation(relation(user, room, flag)); }};
        case 9:
            return {QStringLiteral("delete relation %1:%2 (%3)").arg(user).arg(room).arg(time % 3),
                    [=](const Side &side) {
                        // The remainder picks one of three deletions and is printed in the step's
                        // text. A time of 4, for example, leaves 1 and deletes all relations of
                        // the room.
                        if (time % 3 == 0)
                            side.relations->deleteAllUserToRoomRelationsByUserId(user);
                        else if (time % 3 == 1)
                            side.relations->deleteAllUserToRoomRelationsByRoomId(room);
                        else
                            side.relations->deleteUserToRoomRelationByUserIdAndRoomId(user, room);
                    }};
        case 10:
        case 11:
        case 12:
            // The room is drawn independently of the message, so an attachment may name a room
            // other than its message's. Message 31 does not exist at all.
            return {QStringLiteral("insert attachment %1 %2 %3").arg(attachment).arg(message).arg(room),
                    [=](const Side &side) {
                        side.attachments->insertAttachment(
                            storage_test::makeAttachment(attachment, message, room, time));
                    }};
        case 13:
        case 14:
            // The message and the room are drawn anew, so an update often moves the attachment.
            // The cache must then correct what it holds for the old place and for the new one.
            return {QStringLiteral("update attachment %1 %2 %3").arg(attachment).arg(message).arg(room),
                    [=](const Side &side) {
                        side.attachments->updateAttachment(
                            storage_test::makeAttachment(attachment, message, room, time));
                    }};
        case 15:
            return {QStringLiteral("delete attachment %1").arg(attachment),
                    [=](const Side &side) { side.attachments->deleteAttachmentByAttachmentId(attachment); }};
        case 16:
            return {QStringLiteral("bulk delete attachments %1 %2 %3").arg(time % 8).arg(room).arg(message),
                    [=](const Side &side) {
                        // Rare, so that rooms fill up between them.
                        if (time % 8 == 0)
                            side.attachments->deleteAttachmentsByRoomId(room);
                        else if (time % 8 == 1)
                            side.attachments->deleteAttachmentsByTextMessageId(message);
                        else if (time % 8 == 2)
                            side.attachments->deleteAttachmentsByUserId(1 + time % 2);
                    }};
        case 17:
            // The remainder chooses the write: a time of 6 inserts, 7 updates and 8 deletes. The
            // task is built in all three cases, though the delete needs only its id.
            return {QStringLiteral("write upload task %1 (%2)").arg(attachment).arg(time % 3), [=](const Side &side) {
                        const AttachmentUploadTask task(attachment, name,
                                                        flag ? AttachmentUploadTaskState::Active
                                                             : AttachmentUploadTaskState::Paused);
                        if (time % 3 == 0)
                            side.uploads->insertAttachmentUploadTask(task);
                        else if (time % 3 == 1)
                            side.uploads->updateAttachmentUploadTask(task);
                        else
                            side.uploads->deleteAttachmentUploadTaskByAttachmentId(attachment);
                    }};
        case 18:
            return {QStringLiteral("write download task %1 (%2)").arg(attachment).arg(time % 3), [=](const Side &side) {
                        const AttachmentDownloadTask task(attachment, name,
                                                          flag ? AttachmentDownloadTaskState::Completed
                                                               : AttachmentDownloadTaskState::Active);
                        if (time % 3 == 0)
                            side.downloads->insertAttachmentDownloadTask(task);
                        else if (time % 3 == 1)
                            side.downloads->updateAttachmentDownloadTask(task);
                        else
                            side.downloads->deleteAttachmentDownloadTaskByAttachmentId(attachment);
                    }};
        case 19:
            // Whether the time is even chooses the property, and the remainder by 4 chooses insert
            // or update. A time of 6 leaves 2, which updates the server id; a time of 5 leaves 1,
            // which inserts the mail options.
            return {QStringLiteral("write server property (%1)").arg(time % 4), [=](const Side &side) {
                        const ServerProperty property =
                            time % 2 == 0 ? ServerProperty::fromTolvarServerId(name.toUtf8())
                                          : ServerProperty::fromSmtpServerOptions(SmtpServerOptions());
                        if (time % 4 < 2)
                            side.serverProperties->insertServerProperty(property);
                        else
                            side.serverProperties->updateServerProperty(property);
                    }};
        case 20:
            return {QStringLiteral("clear"), [](const Side &side) { side.clear(); }};
        // A step without a write. The reads that follow meet caches filled by the step before with
        // nothing dropped in between, so answers from memory are compared as well.
        default:
            return {QStringLiteral("nothing"), [](const Side &) {}};
        }
    }

    // Both transactions committed, so that another connection can lock the files.
    void commitBoth()
    {
        // The commit timers run when control is back in the event loop.
        QTRY_VERIFY(!m_cachedFile.storage()->daoImplNeeds()->transactionAutomator()->isTransactionOpen());
        // Each storage has its own automator, so one being done says nothing about the other.
        QTRY_VERIFY(!m_plainFile.storage()->daoImplNeeds()->transactionAutomator()->isTransactionOpen());
        QCOMPARE(m_cachedFile.storage()->lostTurnCount() + m_plainFile.storage()->lostTurnCount(), qint64(0));
    }

    // While another connection holds both files exclusively, every read of
    // the emptied caches fails as the plain DAO's does, and nothing fills;
    // afterwards every read agrees again.
    void checkUnderLock(const QString &context)
    {
        // A transaction still open on either storage could keep the locks below from being
        // obtained.
        commitBoth();
        // A failed check inside commitBoth() returns only from that method, so the failure has to
        // be asked for here before going on.
        if (QTest::currentTestFailed())
            return;
        // One plan serves both rounds, so the reads after the lock repeat the very questions that
        // failed under it.
        const ReadPlan plan = drawReadPlan();
        {
            // The block ends the life of both locks before the final comparison. The two
            // connections carry different names because Qt identifies a connection by its name.
            storage_test::HeldLock cachedLock(m_cachedFile.path(), QStringLiteral("cached-lock"));
            storage_test::HeldLock plainLock(m_plainFile.path(), QStringLiteral("plain-lock"));
            QVERIFY2(cachedLock.isLocked() && plainLock.isLocked(), qPrintable(context));
            // Without this the caches could answer from memory and never touch the locked file,
            // and their lines would not end in "throws".
            m_cached.clear();
            const QStringList cached = readAll(m_cached, plan);
            const QStringList plain = readAll(m_plain, plan);
            for (int i = 0; i < cached.size(); ++i)
                QVERIFY2(cached.at(i).endsWith(QStringLiteral(": throws"))
                             && plain.at(i).endsWith(QStringLiteral(": throws")),
                         qPrintable(context + QLatin1Char('\n') + cached.at(i) + QLatin1Char('\n') + plain.at(i)));
        }
        // The caches are not cleared again here. Had a failed read left an empty or partial entry,
        // it would be returned now and differ from the plain side.
        const QString difference = storage_test::firstDifference(readAll(m_cached, plan), readAll(m_plain, plan));
        QVERIFY2(difference.isEmpty(), qPrintable(context + QStringLiteral(" after the lock\n") + difference));
    }

private slots:
    void init()
    {
        QVERIFY(m_cachedFile.open());
        QVERIFY(m_plainFile.open());
        // A locked file fails at once instead of after the storage's short wait.
        QVERIFY(m_cachedFile.rawSql(QStringLiteral("PRAGMA busy_timeout = 0")));
        // The setting belongs to a connection, so the plain storage needs it as well; the lock
        // checks make many failing reads on each side.
        QVERIFY(m_plainFile.rawSql(QStringLiteral("PRAGMA busy_timeout = 0")));
        populate(m_cachedFile.storage());
        populate(m_plainFile.storage());
        // Made after the storage has been filled, so the caches start empty and the first rows
        // have to be read from the file.
        m_caches.reset(new Caches(m_cachedFile.storage()));
        m_cached = m_caches->side();
        m_plain = plainSide(m_plainFile.storage());
        bool seeded = false;
        // A number in the variable repeats an earlier run. If it is unset or not a number, the
        // conversion reports failure and a random seed is taken.
        m_seed = qEnvironmentVariable("TOLVAR_CACHE_SEED").toULongLong(&seeded);
        if (!seeded)
            m_seed = QRandomGenerator::global()->generate64();
        m_random.seed(m_seed);
    }
    void cleanup()
    {
        // The caches go before the storage whose DAOs they use. The pointers in the cached side
        // are stale from here until the next init() sets them again.
        m_caches.reset();
        m_cachedFile.close();
        m_plainFile.close();
    }

    void aLockedFillThrowsAndKeepsNothing()
    {
        // Ten rows of each kind. Users repeat every 3 ids and rooms every 5, so a pair would come
        // back only after 15 and no relation is inserted twice. The attachment's room follows the
        // same formula as that of its message.
        for (qint64 id = 1; id <= 10; ++id) {
            const auto write = [id](const Side &side) {
                side.attachments->insertAttachment(storage_test::makeAttachment(id, id, 1 + id % CreatedRoomCount));
                side.relations->insertUserToRoomRelation(relation(1 + id % 3, 1 + id % CreatedRoomCount, false));
                side.uploads->insertAttachmentUploadTask(AttachmentUploadTask(id, QStringLiteral("/u"), {}));
                side.downloads->insertAttachmentDownloadTask(AttachmentDownloadTask(id, QStringLiteral("/d"), {}));
            };
            write(m_cached);
            write(m_plain);
        }
        // Gives the property reads a stored row too, the same one on both sides.
        m_cached.serverProperties->insertServerProperty(ServerProperty::fromTolvarServerId("x"));
        m_plain.serverProperties->insertServerProperty(ServerProperty::fromTolvarServerId("x"));
        test_support::LogCapture log;
        checkUnderLock(QStringLiteral("seed %1").arg(m_seed));
    }

    void cachesAnswerAsThePlainDaosDo()
    {
        test_support::LogCapture log;
        int cacheOnlyThrows = 0;
        int bothThrow = 0;
        for (int step = 1; step <= StepCount; ++step) {
            // Carries the seed and the step into every failure text; with that seed in the
            // variable, the same step is reached again.
            const QString context = QStringLiteral("seed %1 (TOLVAR_CACHE_SEED), step %2").arg(m_seed).arg(step);
            if (step % 500 == 0) {
                checkUnderLock(context + QStringLiteral(", under a lock"));
                // A failed check inside checkUnderLock() returns only from there. Without this
                // test the loop would go on with the next steps after a failure.
                if (QTest::currentTestFailed())
                    return;
                continue;
            }
            const auto write = drawWrite();
            bool cachedThrew = false;
            bool plainThrew = false;
            // Each side has its own try block, so the plain side runs the write even when the
            // cache has refused it. Otherwise the two storages could drift apart.
            try {
                write.second(m_cached);
            } catch (const StorageException &) {
                cachedThrew = true;
            }
            try {
                write.second(m_plain);
            } catch (const StorageException &) {
                plainThrew = true;
            }
            // The cache may refuse where the plain DAO changes nothing (the
            // reads below show that), never the other way round.
            QVERIFY2(cachedThrew || !plainThrew, qPrintable(context + QStringLiteral(": ") + write.first));
            // Adds 1 when only the cache refused. The two counters are checked after the loop, to
            // be sure that such steps did occur.
            cacheOnlyThrows += cachedThrew && !plainThrew;
            bothThrow += cachedThrew && plainThrew;
            const ReadPlan plan = drawReadPlan();
            // Compares the full set of reads after every write, so a wrong entry is reported at
            // the step that made it and not at some later one.
            const QString difference = storage_test::firstDifference(readAll(m_cached, plan), readAll(m_plain, plan));
            QVERIFY2(difference.isEmpty(),
                     qPrintable(context + QStringLiteral(": ") + write.first + QLatin1Char('\n') + difference));
            // Messages captured in this step are of no further use, and would pile up over
            // thousands of steps.
            log.clear();
        }
        // The sequence reached the refusals it is meant to hold.
        QVERIFY2(bothThrow > 50, qPrintable(QString::number(bothThrow)));
        // Refusals by the cache alone are rarer, so the bound is lower. A run without them would
        // pass the loop and say nothing about that case.
        QVERIFY2(cacheOnlyThrows > 5, qPrintable(QString::number(cacheOnlyThrows)));
    }
};

TOLVAR_TEST_CLASS(CacheDifferentialTest)
#include "tst_cache_differential.moc"
