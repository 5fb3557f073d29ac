// The storage cache's lookups by id against the DAO's own find in the same
// run, and the memory its per-room id maps and its text message hash take
// against the bytes the same rows take in the database file.
//
// Lookups: every id of the hash found once (so every lookup is a hit), then
// the same ids in a shuffled order through the cache and through the DAO.
// Memory: mallinfo2 before and after loading the id maps of 100 rooms of 1,000
// messages and hashing 10,240 messages.

#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/entity_id_to_last_modified_map.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/user.h"
#include "storage/attachment_dao.h"
#include "storage/room_dao.h"
#include "storage/storage_cache/src/impl/attachment_cache.h"
#include "storage/storage_cache/src/impl/entity_id_to_last_modified_cache.h"
#include "storage/storage_cache/src/impl/text_message_hash.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "storage/text_message_dao.h"
#include "storage/user_dao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVector>

#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <algorithm>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <random>

namespace {

// Measures caches filled from a real on-disk database that is built on first use and then shared
// by the four benchmarks, so whichever runs first pays for the build. The two lookup benchmarks
// fill a cache with one pass over the ids, then pass a cache lambda and a DAO lambda to a common
// timing loop. The two memory benchmarks read the heap counter before and after filling a fresh
// cache, then scale the difference against the file size. A null result or an unexpected count
// aborts the process, so no figure is printed for an incomplete run.
constexpr int RoomCount = 100;
constexpr int MessagesPerRoom = 1000;

// Returns to the event loop until the turn's commit ran.
void finishTurn(StorageImpl *storage)
{
    // The transaction opened by the inserts stays open until the event loop gets control, so this
    // spins on processEvents. It needs a live QCoreApplication.
    while (storage->daoImplNeeds()->transactionAutomator()->isTransactionOpen())
        QCoreApplication::processEvents();
}

// The id is added to the base timestamp, so each message has its own last edited and last modified
// values, and message 5 gets 1600000000005.
TextMessage sampleTextMessage(qint64 id, qint64 roomId)
{
    TextMessageProperties properties;
    properties.setLastEditedUtcMillis(1600000000000LL + id);
    return TextMessage(id, 1, roomId, 0, TextMessageType::Regular, TextMarkupType::TextMarkdown,
                       QStringLiteral("Message number %1 with a few words in it").arg(id), properties,
                       1600000000000LL + id, 1600000000000LL + id);
}

Attachment sampleAttachment(qint64 id, qint64 textMessageId, qint64 roomId)
{
    return Attachment(id, textMessageId, roomId, AttachmentState::ReadyForDownloadFromServerToClient,
                      QStringLiteral("report %1.pdf").arg(id), 100000 + id, QByteArray(20, 'x'), AttachmentProperties(),
                      1600000000000LL + id, 1600000000000LL + id);
}

// One database of RoomCount rooms of MessagesPerRoom messages of user 1, the
// first message of each room with one attachment; built once per run.
class SampleDatabase {
public:
    // The function-local static runs the constructor on the first call only; later calls return
    // the same filled database.
    static SampleDatabase &instance()
    {
        static SampleDatabase database;
        return database;
    }
    StorageImpl *storage() { return m_storage.get(); }
    qint64 fileBytes() const { return QFileInfo(m_path).size(); }
    qint64 messageCount() const { return qint64(RoomCount) * MessagesPerRoom; }

private:
    SampleDatabase()
    {
        m_path = m_dir.filePath(QStringLiteral("tolvar_server_database_v9.db"));
        m_storage.reset(new StorageImpl);
        // The directory is tested first, so init is never called with a path in a directory that
        // could not be created.
        if (!m_dir.isValid() || !m_storage->init(m_path))
            std::abort();
        m_storage->userDao()->insertUser(User(1, QStringLiteral("bench"), QStringLiteral("hash"), UserStatus::Active,
                                              false, UserProperties(), 1, 1));
        // Ids run on across rooms without gaps: room 1 holds 1 to 1000, room 2 holds 1001 to 2000,
        // up to 100000. The benchmarks depend on this when they ask for ids counted from 1.
        qint64 id = 0;
        for (int room = 1; room <= RoomCount; ++room) {
            m_storage->roomDao()->insertRoom(
                Room(room, RoomType::Public, QStringLiteral("room %1").arg(room), RoomProperties(), 1, 1));
            for (int i = 0; i < MessagesPerRoom; ++i)
                m_storage->textMessageDao()->insertTextMessage(sampleTextMessage(++id, room));
            // After the inner loop id is the room's last message, so for room 3 it is 3000 and
            // 3000 - 1000 + 1 gives 2001, the room's first. The attachment takes the room number
            // as its own id.
            m_storage->attachmentDao()->insertAttachment(sampleAttachment(room, id - MessagesPerRoom + 1, room));
        }
        // The commit must have run before the lost turn count is read, since a failed turn could
        // not show up earlier.
        finishTurn(m_storage.get());
        if (m_storage->lostTurnCount() != 0)
            std::abort();
    }

    // Members are destroyed in reverse order, so the storage goes before the temporary directory
    // that holds its file is removed. Keep this declaration above m_storage.
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<StorageImpl> m_storage;
};

QVector<qint64> shuffledIds(qint64 first, qint64 count)
{
    QVector<qint64> ids;
    for (qint64 id = first; id < first + count; ++id)
        ids << id;
    // The fixed seed gives the same order on every run, so results from two runs compare the same
    // access pattern.
    std::shuffle(ids.begin(), ids.end(), std::mt19937_64(20));
    return ids;
}

// Times the lookups of every id through the cache and through the DAO;
// both must find every one.
template <typename CacheFind, typename DaoFind>
void runLookupBenchmark(benchmark::State &state, const QVector<qint64> &ids, CacheFind cacheFind, DaoFind daoFind)
{
    double cacheSeconds = 0;
    double daoSeconds = 0;
    qint64 lookups = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (const qint64 id : ids)
            if (cacheFind(id).isNull())
                std::abort();
        // Saved before restart() resets the timer for the DAO pass.
        const double seconds = timer.nsecsElapsed() / 1e9;
        timer.restart();
        for (const qint64 id : ids)
            if (daoFind(id).isNull())
                std::abort();
        daoSeconds += timer.nsecsElapsed() / 1e9;
        cacheSeconds += seconds;
        lookups += ids.size();
        // Only the cache pass is reported as the iteration's time; the DAO pass appears in the
        // counters alone. This relies on UseManualTime at the registration.
        state.SetIterationTime(seconds);
    }
    state.counters["cache_finds_per_s"] = lookups / cacheSeconds;
    state.counters["dao_finds_per_s"] = lookups / daoSeconds;
    state.counters["cache_to_dao"] = daoSeconds / cacheSeconds;
}

void BM_TextMessageHashFind(benchmark::State &state)
{
    StorageImpl *storage = SampleDatabase::instance().storage();
    storage_cache_impl::TextMessageHash hash(storage->textMessageDao());
    const QVector<qint64> ids = shuffledIds(1, storage_cache_impl::TextMessageHash::MaxSize);
    for (const qint64 id : ids)
        hash.findTextMessageByTextMessageId(id);
    // Equal sizes show that the filling pass kept every id, so the timed lookups find them all in
    // the hash. Asking for more than MaxSize ids would break this.
    if (hash.size() != ids.size())
        std::abort();
    runLookupBenchmark(
        state, ids, [&](qint64 id) { return hash.findTextMessageByTextMessageId(id); },
        [&](qint64 id) { return storage->textMessageDao()->findTextMessageByTextMessageId(id); });
}
BENCHMARK(BM_TextMessageHashFind)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AttachmentCacheFind(benchmark::State &state)
{
    StorageImpl *storage = SampleDatabase::instance().storage();
    storage_cache_impl::AttachmentCache cache(storage->attachmentDao());
    // Attachment ids equal room numbers, so 1 to RoomCount covers every attachment in the
    // database.
    const QVector<qint64> ids = shuffledIds(1, RoomCount);
    for (const qint64 id : ids)
        cache.findAttachmentByAttachmentId(id);
    runLookupBenchmark(
        state, ids, [&](qint64 id) { return cache.findAttachmentByAttachmentId(id); },
        [&](qint64 id) { return storage->attachmentDao()->findAttachmentByAttachmentId(id); });
}
BENCHMARK(BM_AttachmentCacheFind)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The figure covers the whole process, so anything else allocated between two readings counts
// towards the difference.
qint64 heapBytes()
{
    return qint64(mallinfo2().uordblks);
}

// Bytes per entry of the cache against the database file's bytes per
// message row (the file holds little else).
void reportMemory(benchmark::State &state, qint64 cacheBytes, qint64 entries)
{
    const SampleDatabase &database = SampleDatabase::instance();
    const double cachePerEntry = double(cacheBytes) / double(entries);
    // Divides by all messages in the file, not by the entries cached. A cache of 1,000,000 bytes
    // with 10,000 entries costs 100 each; a file of 20,000,000 bytes with 100,000 messages costs
    // 200 each, so cache_to_file is 0.5.
    const double filePerRow = double(database.fileBytes()) / double(database.messageCount());
    state.counters["entries"] = double(entries);
    state.counters["cache_bytes_per_entry"] = cachePerEntry;
    state.counters["file_bytes_per_row"] = filePerRow;
    state.counters["cache_to_file"] = cachePerEntry / filePerRow;
}

void BM_IdMapMemory(benchmark::State &state)
{
    // Fetched before the first heap reading, so building the database is not counted as cache
    // memory.
    StorageImpl *storage = SampleDatabase::instance().storage();
    qint64 bytes = 0;
    qint64 entries = 0;
    for (auto _ : state) {
        const qint64 before = heapBytes();
        auto maps =
            std::make_unique<storage_cache_impl::EntityIdToLastModifiedCache<TextMessage>>(storage->textMessageDao());
        entries = 0;
        for (int room = 1; room <= RoomCount; ++room)
            entries += maps->map(room).size();
        // Read while maps is still alive; after its destruction the memory would already have been
        // given back.
        bytes = heapBytes() - before;
        benchmark::DoNotOptimize(maps.get());
    }
    // The rooms' maps together must hold every message, or the bytes per entry would describe a
    // partial load.
    if (entries != SampleDatabase::instance().messageCount())
        std::abort();
    reportMemory(state, bytes, entries);
}
BENCHMARK(BM_IdMapMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TextMessageHashMemory(benchmark::State &state)
{
    StorageImpl *storage = SampleDatabase::instance().storage();
    qint64 bytes = 0;
    qint64 entries = 0;
    for (auto _ : state) {
        const qint64 before = heapBytes();
        auto hash = std::make_unique<storage_cache_impl::TextMessageHash>(storage->textMessageDao());
        for (qint64 id = 1; id <= storage_cache_impl::TextMessageHash::MaxSize; ++id)
            hash->findTextMessageByTextMessageId(id);
        // Takes the number the hash really holds as the divisor, not the number of lookups made.
        entries = hash->size();
        bytes = heapBytes() - before;
        benchmark::DoNotOptimize(hash.get());
    }
    reportMemory(state, bytes, entries);
}
BENCHMARK(BM_TextMessageHashMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must exist before the benchmarks start, because building the database waits on the event
    // loop.
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
