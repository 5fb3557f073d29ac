/*
 * Applies one seeded random sequence of writes to two storages, a StorageCache over a StorageImpl
 * and a plain StorageFile, and demands equal answers after each write and after each turn.
 * drawWrite makes a closure that runs on both sides; drawReadPlan fixes the read arguments, and
 * readAll turns the answers into text lines to compare. Some turns fail on a file that may not
 * grow, others wait behind a reader's lock, so rollbacks and deferred commits are covered. A new
 * turn starts once neither side has an open transaction.
 */
#include "persistent_data_entities/attachment_list.h"
#include "persistent_data_entities/discussion_chart.h"
#include "persistent_data_entities/entity_id_range.h"
#include "persistent_data_entities/entity_id_to_last_modified_map.h"
#include "persistent_data_entities/issue_filter.h"
#include "persistent_data_entities/room_list.h"
#include "persistent_data_entities/text_message_list.h"
#include "persistent_data_entities/unread_text_messages_summary.h"
#include "persistent_data_entities/user_to_room_relation_list.h"
#include "storage/attachment_dao.h"
#include "storage/room_dao.h"
#include "storage/storage_cache/src/impl/storage_cache_impl.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/text_message_dao.h"
#include "storage/user_to_room_relation_dao.h"
#include "storage_testing/storage_test_util.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTest>

#include <functional>
#include <memory>
#include <random>

namespace {

// Counts writes, not turns. The limit is looked at between turns, so a turn of four that starts
// after step 1999 ends at step 2003.
constexpr int StepCount = 2000;
constexpr qint64 UserCount = 8;
// Rooms 1 to 6 exist from the start, 7 may be created, 8 never is.
constexpr qint64 MaxRoomId = 8;
// With 40 ids and 2000 steps the same ids come up again and again, so inserts meet stored rows and
// updates and deletes meet missing ones. Id 41 lies just outside: drawReadPlan may ask for it and
// the oversized insert uses it.
constexpr qint64 MaxTextMessageId = 40;
constexpr qint64 MaxAttachmentId = 12;
// Zero and -1 belong to the comparison as well: whatever a storage does with such a page size, an
// answer or an exception, the other side has to do the same.
const QVector<int> PageSizes {-1, 0, 1, 2, 3, 7, 50};

QString idsText(const QVector<qint64> &ids)
{
    QStringList texts;
    for (const qint64 id : ids)
        texts << QString::number(id);
    return texts.join(QLatin1Char(','));
}

qint64 pageCount(const QSqlDatabase &connection)
{
    QSqlQuery query(connection);
    query.exec(QStringLiteral("PRAGMA page_count"));
    return query.next() ? query.value(0).toLongLong() : -1;
}

// The random parts of one round of reads, drawn once for both sides.
struct ReadPlan {
    // May be empty and may hold duplicates, as well as 0 and 41, which drawWrite does not use as
    // message ids.
    QVector<qint64> textMessageIds;
    QVector<qint64> roomIds;
    // Both ends are drawn independently, so the first can be greater than the second.
    EntityIdRange range;
    int pageSize = 1;
};

} // namespace

// The storage cache over one file against a plain SQLite storage over
// another, through a seeded random sequence of writes in event-loop turns.
class StorageCacheDifferentialTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_cachedDir;
    // Also the name of the Qt connection: cachedConnection looks the connection up by this path.
    QString m_cachedPath;
    // Kept beside the cache built on it, because the transaction state and the lost-turn count are
    // asked of the storage itself. Nothing here deletes it through this pointer.
    StorageImpl *m_cachedStorageImpl = nullptr;
    std::unique_ptr<StorageCache> m_cached;
    storage_test::StorageFile m_plainFile;
    // The one source of chance for the whole run. A draw added, removed or moved shifts what
    // follows it, so an old seed then no longer replays the same sequence. The distribution's
    // algorithm is left to the standard library, so a seed is bound to the library too.
    std::mt19937_64 m_random;
    quint64 m_seed = 0;

    qint64 draw(qint64 low, qint64 high) { return std::uniform_int_distribution<qint64>(low, high)(m_random); }
    // chance(20) holds for the draws 1 to 20 out of 1 to 100; 0 would never hold and 100 always.
    bool chance(int percent) { return draw(1, 100) <= percent; }
    QSqlDatabase cachedConnection() const { return QSqlDatabase::database(m_cachedPath, false); }
    Storage *plain() const { return m_plainFile.storage(); }

    // Users 1 to 8, rooms 1 to 6, each user in a few rooms.
    static void populate(Storage *storage)
    {
        storage_test::addUsersAndRooms(storage, 6);
        for (qint64 id = 7; id <= UserCount; ++id)
            storage->userDao()->insertUser(storage_test::makeUser(id, QStringLiteral("u%1").arg(id)));
        // The condition leaves out two rooms per user: user 1 misses rooms 2 and 5 and is in 1, 3,
        // 4 and 6. Reads that depend on membership therefore differ between users from the first
        // step on.
        for (qint64 user = 1; user <= UserCount; ++user)
            for (qint64 room = 1; room <= 6; ++room)
                if ((user + room) % 3 != 0)
                    storage->userToRoomRelationDao()->insertUserToRoomRelation(
                        UserToRoomRelation(user, room, UserToRoomRelationProperties()));
    }

    // Looks at the plain storage for the parent but writes nothing, so the finished message can go
    // to both sides unchanged.
    TextMessage drawTextMessage(qint64 id)
    {
        const qint64 room = draw(1, MaxRoomId);
        // A reply's parent is a top-level message, of its room as the engine
        // writes it, or gone (its author was deleted) or in another room as
        // stored rows may hold it.
        qint64 parent = chance(40) ? draw(1, MaxTextMessageId) : 0;
        // A parent that is not stored is kept, which makes an orphan. The message's own id or a
        // parent that is itself a reply falls back to 0, a top-level message.
        if (parent != 0) {
            const TextMessage parentMessage = plain()->textMessageDao()->findTextMessageByTextMessageId(parent);
            if (parent == id || (!parentMessage.isNull() && parentMessage.isInDiscussion()))
                parent = 0;
        }
        // One text in five gets a zero character at index 2, inside the word. Code that treats the
        // text as a C string would cut it there, and the two sides would differ.
        QString text = QStringLiteral("text %1").arg(draw(0, 99));
        if (chance(20))
            text.insert(2, QChar(0));
        TextMessageProperties properties;
        for (qint64 user = 1; user <= UserCount; ++user)
            if (chance(20))
                properties.textMessageReadTimestamps().insert(user, draw(1, 9000));
        // The last constructor argument is this time plus 0 to 50, so it is never below the one
        // before it.
        const qint64 time = draw(1, 5000);
        return TextMessage(id, draw(1, UserCount), room, parent,
                           chance(25) ? TextMessageType::Issue : TextMessageType::Regular, TextMarkupType::TextPlain,
                           text, properties, time, time + draw(0, 50));
    }

    // One random write as an operation on a storage, with its text.
    QPair<QString, std::function<void(Storage *)>> drawWrite()
    {
        // These values are drawn for every kind of write, used or not. The closures capture them
        // by copy, so the second storage gets exactly what the first one got.
        const qint64 id = draw(1, MaxTextMessageId);
        // User 9 was not inserted by populate, so about one draw in nine names a user that does
        // not exist.
        const qint64 user = draw(1, UserCount + 1);
        const qint64 room = draw(1, MaxRoomId);
        const qint64 time = draw(1, 9000);
        QVector<qint64> ids;
        // One to six ids, possibly with duplicates and ids of messages that are not stored.
        for (int i = int(draw(1, 6)); i > 0; --i)
            ids << draw(1, MaxTextMessageId);
        // The number of labels sets the weight: four of twenty values insert a message, three
        // update one, and a single label stands for one step in twenty.
        switch (draw(0, 19)) {
        case 0:
        case 1:
        case 2:
        case 3: {
            const TextMessage textMessage = drawTextMessage(id);
            return {QStringLiteral("insert ") + textMessage.toString(),
                    [=](Storage *storage) { storage->textMessageDao()->insertTextMessage(textMessage); }};
        }
        case 4:
        case 5:
        case 6: {
            const TextMessage textMessage = drawTextMessage(id);
            return {QStringLiteral("update ") + textMessage.toString(),
                    [=](Storage *storage) { storage->textMessageDao()->updateTextMessage(textMessage); }};
        }
        case 7:
            return {QStringLiteral("delete %1").arg(id),
                    [=](Storage *storage) { storage->textMessageDao()->deleteTextMessageByTextMessageId(id); }};
        case 8:
            return {QStringLiteral("read %1 by %2").arg(idsText(ids)).arg(user), [=](Storage *storage) {
                        storage->textMessageDao()->setTextMessageReadTimestampsByTextMessageIds(ids, user, time);
                    }};
        case 9:
            return {QStringLiteral("read room %1 by %2").arg(room).arg(user), [=](Storage *storage) {
                        storage->textMessageDao()->setReadTimestampsForUnreadTextMessagesInRoom(room, user, time);
                    }};
        case 10:
        case 11:
            return {QStringLiteral("join %1 %2").arg(user).arg(room), [=](Storage *storage) {
                        storage->userToRoomRelationDao()->insertUserToRoomRelation(
                            UserToRoomRelation(user, room, UserToRoomRelationProperties()));
                    }};
        case 12:
            // The remainder picks the variant and is put into the text, so a failure report tells
            // which one ran. A time of 4001 leaves 1 and empties the room; 2 to 7 remove a single
            // relation.
            return {QStringLiteral("leave %1 %2 (%3)").arg(user).arg(room).arg(time % 8), [=](Storage *storage) {
                        if (time % 8 == 0)
                            storage->userToRoomRelationDao()->deleteAllUserToRoomRelationsByUserId(user);
                        else if (time % 8 == 1)
                            storage->userToRoomRelationDao()->deleteAllUserToRoomRelationsByRoomId(room);
                        else
                            storage->userToRoomRelationDao()->deleteUserToRoomRelationByUserIdAndRoomId(user, room);
                    }};
        case 13: {
            // The message id and the room are drawn apart, so an attachment may name a room other
            // than that of its message.
            const qint64 attachment = draw(1, MaxAttachmentId);
            return {QStringLiteral("attachment %1 %2 %3").arg(attachment).arg(id).arg(room), [=](Storage *storage) {
                        if (time % 3 == 0)
                            storage->attachmentDao()->deleteAttachmentByAttachmentId(attachment);
                        else
                            storage->attachmentDao()->insertAttachment(
                                storage_test::makeAttachment(attachment, id, room, time));
                    }};
        }
        case 14:
            // Remainders 4 to 9 do nothing. Each of the four deletions thus comes up about once in
            // 200 steps, some ten times per run.
            return {QStringLiteral("bulk delete %1 %2 %3").arg(time % 10).arg(room).arg(user), [=](Storage *storage) {
                        // Rare, so that rooms fill up between them.
                        if (time % 10 == 0)
                            storage->textMessageDao()->deleteTextMessagesByRoomId(room);
                        else if (time % 10 == 1)
                            storage->textMessageDao()->deleteTextMessagesByUserId(user);
                        else if (time % 10 == 2)
                            storage->textMessageDao()->deleteTextMessagesByRoomIdAndTextMessageIdRange(
                                room, EntityIdRange(id, id + 10));
                        else if (time % 10 == 3)
                            storage->attachmentDao()->deleteAttachmentsByRoomId(room);
                    }};
        case 15:
            // No write here removes the room again, so later draws of this case ask for a room
            // that is already stored.
            return {QStringLiteral("insert room 7"), [](Storage *storage) {
                        storage->roomDao()->insertRoom(storage_test::makeRoom(7, QStringLiteral("seven")));
                    }};
        case 16:
            return {QStringLiteral("clear"), [](Storage *storage) {
                        // The cast gives null for the plain storage, where the step does nothing.
                        // The reads that follow must still agree, so an emptied cache has to
                        // answer as before.
                        if (auto *cache = dynamic_cast<StorageCache *>(storage))
                            cache->clear();
                    }};
        case 17:
        case 18: {
            // A stored message changed in place, as a read mark, a reaction or
            // an edit does: same room, same parent, orphans included.
            TextMessage stored = plain()->textMessageDao()->findTextMessageByTextMessageId(id);
            // The draws were made before this point, so a missing message uses up as many random
            // numbers as a stored one.
            if (stored.isNull())
                return {QStringLiteral("touch %1 (missing)").arg(id), [](Storage *) {}};
            TextMessageProperties properties = stored.properties();
            properties.textMessageReadTimestamps().insert(user, time);
            stored.setProperties(properties);
            return {QStringLiteral("touch ") + stored.toString(),
                    [=](Storage *storage) { storage->textMessageDao()->updateTextMessage(stored); }};
        }
        default:
            // The reads after an idle step still run, so a cache that changes its answers merely
            // by being read is noticed.
            return {QStringLiteral("nothing"), [](Storage *) {}};
        }
    }

    ReadPlan drawReadPlan()
    {
        ReadPlan plan;
        for (int i = int(draw(0, 5)); i > 0; --i)
            plan.textMessageIds << draw(0, MaxTextMessageId + 1);
        for (int i = int(draw(0, 3)); i > 0; --i)
            plan.roomIds << draw(1, MaxRoomId);
        plan.range = EntityIdRange(draw(0, MaxTextMessageId), draw(0, MaxTextMessageId));
        // Both bounds of draw are inclusive, hence the last index and not the size.
        plan.pageSize = PageSizes.at(int(draw(0, PageSizes.size() - 1)));
        return plan;
    }

    // Every read of the text message cache and what it leans on, one line
    // each, "throws" for a failed one.
    static QStringList readAll(Storage *storage, const ReadPlan &plan)
    {
        QStringList lines;
        // Turns one read into one line. The answer is computed before anything is appended, so a
        // throwing read leaves no half line, and the reads after it still run. A read that throws
        // on one side alone shows up as a differing line; the exception's text is not compared.
        const auto read = [&lines](const QString &label, const std::function<QString()> &answer) {
            try {
                lines << label + QStringLiteral(": ") + answer();
            } catch (const StorageException &) {
                lines << label + QStringLiteral(": throws");
            }
        };
        TextMessageDao *messages = storage->textMessageDao();
        for (qint64 id = 1; id <= MaxTextMessageId; ++id)
            read(QStringLiteral("message %1").arg(id),
                 [&]() { return messages->findTextMessageByTextMessageId(id).toString(); });
        read(QStringLiteral("messages by ids"),
             [&]() { return messages->selectTextMessagesByTextMessageIds(plan.textMessageIds).toString(); });
        read(QStringLiteral("count"), [&]() { return QString::number(messages->textMessageCount()); });
        for (qint64 room = 1; room <= MaxRoomId; ++room) {
            read(QStringLiteral("map of room %1").arg(room),
                 [&]() { return messages->textMessageIdToLastModifiedMap(room).toString(); });
            read(QStringLiteral("map of room %1 in %2").arg(room).arg(plan.range.toString()),
                 [&]() { return messages->textMessageIdToLastModifiedMap(room, plan.range).toString(); });
            // Checksums and the discussion chart are bytes; as hex they fit into a line and show
            // up readably in a failure message.
            read(QStringLiteral("checksum of room %1 by %2").arg(room).arg(plan.pageSize), [&]() {
                return QString::fromLatin1(messages->textMessageSummaryChecksumByRoomId(room, plan.pageSize).toHex());
            });
            read(QStringLiteral("authors in room %1").arg(room),
                 [&]() { return idsText(messages->selectUserIdsWhoCreatedTextMessagesInRoom(room)); });
            read(QStringLiteral("discussions of room %1").arg(room),
                 [&]() { return QString::fromLatin1(messages->discussionChartByRoomId(room).toByteArray().toHex()); });
            read(QStringLiteral("attachment checksum of room %1").arg(room), [&]() {
                return QString::fromLatin1(
                    storage->attachmentDao()->attachmentSummaryChecksumByRoomId(room, plan.pageSize).toHex());
            });
        }
        for (qint64 user = 1; user <= UserCount; ++user)
            read(QStringLiteral("unread of %1").arg(user),
                 [&]() { return storage_test::unreadSummaryText(messages->unreadTextMessagesSummaryByUserId(user)); });
        read(QStringLiteral("issues"),
             [&]() { return storage_test::issueChartText(messages->issueChart(IssueFilter())); });
        // Just the room ids of the filter are filled. With no rooms drawn the list is empty, and
        // both sides have to read that the same way.
        read(QStringLiteral("issues in %1").arg(idsText(plan.roomIds)), [&]() {
            return storage_test::issueChartText(
                messages->issueChart(IssueFilter({}, plan.roomIds, {}, {}, {}, {}, false)));
        });
        for (qint64 id = 1; id <= MaxAttachmentId; ++id)
            read(QStringLiteral("attachment %1").arg(id),
                 [&]() { return storage->attachmentDao()->findAttachmentByAttachmentId(id).toString(); });
        return lines;
    }

    // Needs a running event loop to become true, which is why the callers poll it with
    // QTRY_VERIFY.
    bool bothCommitted() const
    {
        // The automators' timers have run: a turn SQLite rolled back has
        // been reported too.
        return !m_cachedStorageImpl->daoImplNeeds()->transactionAutomator()->isTransactionOpen()
               && !m_plainFile.storage()->daoImplNeeds()->transactionAutomator()->isTransactionOpen();
    }

    // Both connections refuse to grow their file: a write that needs a new
    // page fails, and SQLite rolls the turn back.
    void limitPages(bool limited)
    {
        for (const QSqlDatabase &connection : {cachedConnection(), m_plainFile.connection()}) {
            // A limit equal to the present page count leaves no page to add, though SQLite may
            // still reuse free pages within the file. The large number lifts the limit again.
            const qint64 limit = limited ? pageCount(connection) : 1073741823;
            QVERIFY(storage_test::rawSql(connection, QStringLiteral("PRAGMA max_page_count = %1").arg(limit)));
        }
    }

private slots:
    void init()
    {
        m_cachedDir.reset(new QTemporaryDir);
        m_cachedPath = m_cachedDir->filePath(QStringLiteral("tolvar_server_database_v9.db"));
        m_cachedStorageImpl = new StorageImpl;
        QVERIFY(m_cachedStorageImpl->init(m_cachedPath));
        m_cached.reset(storage_cache_impl::createStorageCache(m_cachedStorageImpl, nullptr));
        QVERIFY(m_plainFile.open());
        // A locked file refuses at once instead of after the storage's short wait.
        QVERIFY(storage_test::rawSql(cachedConnection(), QStringLiteral("PRAGMA busy_timeout = 0")));
        QVERIFY(m_plainFile.rawSql(QStringLiteral("PRAGMA busy_timeout = 0")));
        // The first file is filled through the cache, not behind its back, so the cache sees these
        // writes as it sees the later ones.
        populate(m_cached.get());
        populate(plain());
        bool seeded = false;
        // An unset variable or one that is not a number leaves seeded false, and a fresh seed is
        // taken.
        m_seed = qEnvironmentVariable("TOLVAR_CACHE_SEED").toULongLong(&seeded);
        if (!seeded)
            m_seed = QRandomGenerator::global()->generate64();
        // Seeding comes after populate, which draws nothing, so the sequence depends on the seed
        // alone.
        m_random.seed(m_seed);
        qInfo() << "TOLVAR_CACHE_SEED" << m_seed;
        // The rows of populate are committed first; otherwise the first step would join their
        // transaction.
        QTRY_VERIFY(bothCommitted());
    }
    void cleanup()
    {
        // The cache goes before its folder; the other order would remove the file underneath it.
        m_cached.reset();
        m_cachedDir.reset();
        m_plainFile.close();
    }

    void storageCacheAnswersAsThePlainStorageDoes()
    {
        test_support::LogCapture log;
        int failedTurns = 0;
        int deferredTurns = 0;
        int step = 0;
        while (step < StepCount) {
            // One draw decides both flags: 1 to 3 make the turn fail, 98 to 100 lock it, so a turn
            // is never both. At 2.5 steps on average there are about 800 turns, some 24 of each
            // kind.
            const int kind = int(draw(1, 100));
            const bool failing = kind <= 3;
            const bool locked = kind > 97;
            // Declared outside the step loop so that the locks last to the end of the turn.
            std::unique_ptr<storage_test::HeldLock> cachedLock;
            std::unique_ptr<storage_test::HeldLock> plainLock;
            // The steps follow each other without going back to the event loop, except for the
            // wait in a locked turn, so their writes share a transaction.
            for (int turnStep = int(draw(1, 4)); turnStep > 0; --turnStep) {
                ++step;
                const QString context = QStringLiteral("seed %1 (TOLVAR_CACHE_SEED), step %2").arg(m_seed).arg(step);
                const auto write = drawWrite();
                bool cachedThrew = false;
                bool plainThrew = false;
                try {
                    write.second(m_cached.get());
                } catch (const StorageException &) {
                    cachedThrew = true;
                }
                try {
                    write.second(plain());
                } catch (const StorageException &) {
                    plainThrew = true;
                }
                // The cache may refuse where the plain DAO changes nothing
                // (the reads show that), never the other way round.
                QVERIFY2(cachedThrew || !plainThrew, qPrintable(context + QStringLiteral(": ") + write.first));
                const ReadPlan plan = drawReadPlan();
                // Compared while the turn's transaction may still be open: each side has to answer
                // with its own uncommitted writes.
                const QString difference =
                    storage_test::firstDifference(readAll(m_cached.get(), plan), readAll(plain(), plan));
                QVERIFY2(difference.isEmpty(),
                         qPrintable(context + QStringLiteral(": ") + write.first + QLatin1Char('\n') + difference));
                if (locked && !cachedLock) {
                    // A reader on each file: the turn's COMMIT is deferred on both,
                    // and the next steps join the open transactions.
                    cachedLock.reset(new storage_test::HeldLock(m_cachedPath, QStringLiteral("cached-reader"),
                                                                storage_test::HeldLock::Read));
                    plainLock.reset(new storage_test::HeldLock(m_plainFile.path(), QStringLiteral("plain-reader"),
                                                               storage_test::HeldLock::Read));
                    // Runs the event loop long enough for the automators to try their COMMIT and
                    // be refused.
                    QTest::qWait(20);
                    // Adds one when either side still has a transaction open. A turn whose first
                    // write opened none does not count.
                    deferredTurns += !bothCommitted();
                }
            }
            if (failing) {
                // A write that cannot be stored ends the turn on both files.
                limitPages(true);
                // Id 41 is outside the range of drawWrite, so the insert cannot fail just because
                // the id is taken.
                TextMessage big = storage_test::makeTextMessage(MaxTextMessageId + 1, 1);
                big.setText(QString(200000, QLatin1Char('x')));
                int thrown = 0;
                // The cast gives both elements of the braced list the same type, without which the
                // loop does not compile.
                for (Storage *storage : {static_cast<Storage *>(m_cached.get()), plain()}) {
                    try {
                        storage->textMessageDao()->insertTextMessage(big);
                    } catch (const StorageException &) {
                        ++thrown;
                    }
                }
                // Lifted before the check, as later turns need their files to grow.
                limitPages(false);
                QCOMPARE(thrown, 2);
                ++failedTurns;
            }
            // Released before the wait: while a reader holds its lock, the COMMIT keeps being
            // refused and the wait below would time out.
            cachedLock.reset();
            plainLock.reset();
            QTRY_VERIFY(bothCommitted());
            // A turn lost on one side must be lost on the other, or the files would no longer hold
            // the same rows.
            QCOMPARE(m_cachedStorageImpl->lostTurnCount(), m_plainFile.storage()->lostTurnCount());
            // Read once more after the commit or rollback. Here a cache that kept the writes of a
            // lost turn would give itself away.
            const ReadPlan plan = drawReadPlan();
            const QString difference =
                storage_test::firstDifference(readAll(m_cached.get(), plan), readAll(plain(), plan));
            QVERIFY2(difference.isEmpty(),
                     qPrintable(QStringLiteral("seed %1, after the turn ending at step %2\n").arg(m_seed).arg(step)
                                + difference));
            // Keeps the captured lines of hundreds of turns from piling up.
            log.clear();
        }
        // The sequence reached the turns it is meant to hold.
        QVERIFY2(failedTurns > 3 && m_cachedStorageImpl->lostTurnCount() > 3,
                 qPrintable(
                     QStringLiteral("%1 failed, %2 lost").arg(failedTurns).arg(m_cachedStorageImpl->lostTurnCount())));
        // About 24 turns take the locks; with hardly any of them deferred, the run would have
        // passed without testing deferral.
        QVERIFY2(deferredTurns > 3, qPrintable(QString::number(deferredTurns)));
    }
};

TOLVAR_TEST_CLASS(StorageCacheDifferentialTest)
#include "tst_storage_cache_differential.moc"
