// The storage cache's snapshot and its single-message upkeep, each beside a
// baseline measured in the same run:
// - start-up over 1,000,000 messages in 1,000 rooms, then every room's
//   checksum and 100 users' unread summaries, with a valid snapshot against
//   without one;
// - saving that snapshot (no earlier row, as at the end of a run) against a
//   plain insert of one blob of its size;
// - deleting a room's messages one by one through the text message engine
//   over the cache, 10,000 against 100,000 (cost per message).

#include "engine/impl/engine_impl.h"
#include "engine/text_message_engine.h"
#include "persistent_data_entities/local_data_item.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/unread_text_messages_summary.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "storage/local_data_item_dao.h"
#include "storage/room_dao.h"
#include "storage/storage_cache/src/impl/storage_cache_impl.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "storage/text_message_dao.h"
#include "storage/user_dao.h"
#include "storage/user_to_room_relation_dao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <cstdlib>
#include <memory>

namespace {

constexpr int RoomCount = 1000;
constexpr int MessagesPerRoom = 1000;
constexpr int UserCount = 100;
constexpr int PageSize = 100;

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// Returns to the event loop until the turn's commit ran.
void finishTurn(StorageImpl *storage)
{
    while (storage->daoImplNeeds()->transactionAutomator()->isTransactionOpen())
        QCoreApplication::processEvents();
}

TextMessage sampleTextMessage(qint64 id, qint64 userId, qint64 roomId, qint64 parentId = 0)
{
    TextMessageProperties properties;
    // Read by its author only.
    properties.textMessageReadTimestamps().insert(userId, 1600000000000LL + id);
    return TextMessage(id, userId, roomId, parentId, TextMessageType::Regular, TextMarkupType::TextMarkdown,
                       QStringLiteral("Message number %1 with a few words in it").arg(id), properties,
                       1600000000000LL + id, 1600000000000LL + id);
}

void addUser(Storage *storage, qint64 id)
{
    storage->userDao()->insertUser(User(id, QStringLiteral("user%1").arg(id), QStringLiteral("hash"),
                                        UserStatus::Active, false, UserProperties(), 1, 1));
}

void addRoom(Storage *storage, qint64 id)
{
    storage->roomDao()->insertRoom(
        Room(id, RoomType::Public, QStringLiteral("room %1").arg(id), RoomProperties(), 1, 1));
}

StorageImpl *openStorage(const QString &path)
{
    auto *storage = new StorageImpl;
    if (!storage->init(path))
        std::abort();
    return storage;
}

// The 1,000,000 messages: 100 users, user u in rooms 10u-9 to 10u, each room
// written by its members in turn, every tenth message a reply.
class LargeDatabase {
public:
    static LargeDatabase &instance()
    {
        static LargeDatabase database;
        return database;
    }
    const QString &path() const { return m_path; }

private:
    LargeDatabase()
    {
        m_path = m_dir.filePath(QStringLiteral("tolvar_server_database_v9.db"));
        std::unique_ptr<StorageImpl> storage(openStorage(m_path));
        for (qint64 user = 1; user <= UserCount; ++user)
            addUser(storage.get(), user);
        qint64 id = 0;
        for (qint64 room = 1; room <= RoomCount; ++room) {
            addRoom(storage.get(), room);
            const qint64 member = (room - 1) / 10 + 1;
            storage->userToRoomRelationDao()->insertUserToRoomRelation(
                UserToRoomRelation(member, room, UserToRoomRelationProperties()));
            const qint64 first = id + 1;
            for (int i = 0; i < MessagesPerRoom; ++i) {
                ++id;
                const qint64 author = i % 2 == 0 ? member : 1 + (member % UserCount);
                storage->textMessageDao()->insertTextMessage(
                    sampleTextMessage(id, author, room, i % 10 == 9 ? first : 0));
            }
            finishTurn(storage.get());
        }
        if (storage->lostTurnCount() != 0)
            std::abort();
    }

    QTemporaryDir m_dir;
    QString m_path;
};

// What a client's first round after the start asks.
void askEverything(StorageCache *cache)
{
    for (qint64 room = 1; room <= RoomCount; ++room)
        benchmark::DoNotOptimize(cache->textMessageDao()->textMessageSummaryChecksumByRoomId(room, PageSize));
    for (qint64 user = 1; user <= UserCount; ++user)
        if (cache->textMessageDao()->unreadTextMessagesSummaryByUserId(user).isNull())
            std::abort();
}

// Start-up and the first round, timed; the end (which saves) is not.
double timedStart(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<StorageCache> cache(storage_cache_impl::createStorageCache(openStorage(path), nullptr));
    askEverything(cache.get());
    const double seconds = timer.nsecsElapsed() / 1e9;
    cache.reset();
    return seconds;
}

void BM_StartWithSnapshot(benchmark::State &state)
{
    const QString &path = LargeDatabase::instance().path();
    // A first run leaves the snapshot the next one starts from.
    timedStart(path);
    double withSeconds = 0;
    double withoutSeconds = 0;
    for (auto _ : state) {
        const double with = timedStart(path);
        {
            std::unique_ptr<StorageImpl> storage(openStorage(path));
            storage->localDataItemDao()->deleteLocalDataItemsByDataType(LocalDataItemDataType::StorageCache);
        }
        withoutSeconds += timedStart(path);
        withSeconds += with;
        state.SetIterationTime(with);
    }
    state.counters["with_snapshot_s"] = withSeconds / state.iterations();
    state.counters["without_snapshot_s"] = withoutSeconds / state.iterations();
    state.counters["without_to_with"] = withoutSeconds / withSeconds;
}
BENCHMARK(BM_StartWithSnapshot)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SaveSnapshot(benchmark::State &state)
{
    const QString &path = LargeDatabase::instance().path();
    QTemporaryDir plainDir;
    std::unique_ptr<StorageImpl> plain(openStorage(plainDir.filePath(QStringLiteral("plain.db"))));
    StorageImpl *wrapped = openStorage(path);
    std::unique_ptr<storage_cache_impl::StorageCacheImpl> cache(
        new storage_cache_impl::StorageCacheImpl(wrapped, nullptr));
    askEverything(cache.get());
    const int snapshotBytes = cache->toByteArray().size();
    double saveSeconds = 0;
    double plainSeconds = 0;
    double serializeSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(cache->toByteArray());
        serializeSeconds += timer.nsecsElapsed() / 1e9;
        // At the end of a run there is no snapshot row: the start took it.
        cache->localDataItemDao()->deleteLocalDataItemsByDataType(LocalDataItemDataType::StorageCache);
        finishTurn(wrapped);
        timer.restart();
        cache->saveToLocalDataItem();
        finishTurn(wrapped);
        const double save = timer.nsecsElapsed() / 1e9;
        timer.restart();
        plain->localDataItemDao()->insertLocalDataItem(LocalDataItem(plain->localDataItemDao()->nextLocalDataItemId(),
                                                                     LocalDataItemDataType::TextMessagesReadTimestamps,
                                                                     QByteArray(snapshotBytes, 'x')));
        finishTurn(plain.get());
        plainSeconds += timer.nsecsElapsed() / 1e9;
        saveSeconds += save;
        state.SetIterationTime(save);
    }
    state.counters["snapshot_bytes"] = snapshotBytes;
    state.counters["plain_insert_ms"] = 1000 * plainSeconds / state.iterations();
    state.counters["bytes_alone_ms"] = 1000 * serializeSeconds / state.iterations();
    state.counters["save_to_plain"] = saveSeconds / plainSeconds;
}
BENCHMARK(BM_SaveSnapshot)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Seconds per message of deleting one room of `count` messages (a reply in
// every ten) through the engine over the cache, the room's chart loaded.
double deleteRoomSecondsPerMessage(int count)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tolvar_server_database_v9.db"));
    {
        std::unique_ptr<StorageImpl> storage(openStorage(path));
        addUser(storage.get(), 1);
        addRoom(storage.get(), 1);
        for (qint64 id = 1; id <= count; ++id)
            storage->textMessageDao()->insertTextMessage(sampleTextMessage(id, 1, 1, id % 10 == 0 ? id - 9 : 0));
        finishTurn(storage.get());
    }
    StorageImpl *storage = openStorage(path);
    engine_impl::EngineImpl engine(storage_cache_impl::createStorageCache(storage, nullptr));
    engine.textMessageEngine()->discussionChartByRoomId(1);
    QElapsedTimer timer;
    timer.start();
    engine.textMessageEngine()->deleteTextMessagesByRoomId(1);
    finishTurn(storage);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (engine.textMessageEngine()->textMessageIdToLastModifiedMap(1).size() != 0)
        std::abort();
    return seconds / count;
}

void BM_DeleteRoomMessages(benchmark::State &state)
{
    double small = 0;
    double large = 0;
    for (auto _ : state) {
        small = deleteRoomSecondsPerMessage(10000);
        large = deleteRoomSecondsPerMessage(100000);
        state.SetIterationTime(large * 100000);
    }
    state.counters["us_per_message_10k"] = small * 1e6;
    state.counters["us_per_message_100k"] = large * 1e6;
    state.counters["100k_to_10k"] = large / small;
}
BENCHMARK(BM_DeleteRoomMessages)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    return runBenchmarks(argc, argv);
}
