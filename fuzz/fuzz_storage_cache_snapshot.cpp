// The storage cache's snapshot comes from a file that may be damaged: its
// envelope and the readers of its three members take any bytes, and what
// they accept, written and read again, is the same.
#include "storage/storage_cache/src/impl/discussion_chart_cache.h"
#include "storage/storage_cache/src/impl/storage_cache_impl.h"
#include "storage/storage_cache/src/impl/storage_cache_util.h"
#include "storage/storage_cache/src/impl/text_message_cache.h"
#include "storage/storage_cache/src/impl/unread_text_messages_summary_cache.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "vudov_core/arg_reader.h"

#include <QByteArray>
#include <QMap>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

using namespace storage_cache_impl;

namespace {

void silence(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// A member's bytes in an order of their own: the writers follow the order of
// in-memory hashes, which two equal caches need not share.
QByteArray sortedPairs(const QByteArray &bytes)
{
    // QMap walks its keys in ascending order, so pairs read as 7 then 3 come out as 3 then 7. A
    // key that occurs twice keeps only its last value.
    QMap<qint64, QByteArray> pairs;
    ArgReader reader(bytes);
    while (reader.hasNext()) {
        // Key and value are read in separate statements because C++ does not fix the order in
        // which the arguments of one call are evaluated.
        const qint64 key = reader.readInt64();
        pairs.insert(key, reader.readByteArray());
    }
    // These bytes come from a member's own writer, not from the fuzzer, so a read error here is a
    // finding.
    if (reader.hasError())
        std::abort();
    QByteArray sorted;
    // Key 3 with the bytes 0A FF gives "3:0aff;". Hex text never contains the separators, so
    // different pairs cannot run together into equal text.
    for (auto pair = pairs.constBegin(); pair != pairs.constEnd(); ++pair)
        sorted += QByteArray::number(pair.key()) + ':' + pair.value().toHex() + ';';
    return sorted;
}

// Sorts on two levels, the rooms and the page sizes inside each room: room 5 with the page sizes
// 20 and 10 gives "5:10=…,20=…,;".
QByteArray sortedChecksums(const QByteArray &bytes)
{
    QMap<qint64, QByteArray> rooms;
    ArgReader reader(bytes);
    while (reader.hasNext()) {
        const qint64 room = reader.readInt64();
        QMap<qint64, QByteArray> pages;
        ArgReader inner(reader.readByteArray());
        while (inner.hasNext()) {
            const qint64 pageSize = inner.readInt64();
            pages.insert(pageSize, inner.readByteArray());
        }
        // The nested bytes have a reader of their own, so its error is checked for each room.
        if (inner.hasError())
            std::abort();
        QByteArray text;
        for (auto page = pages.constBegin(); page != pages.constEnd(); ++page)
            text += QByteArray::number(page.key()) + '=' + page.value().toHex() + ',';
        rooms.insert(room, text);
    }
    if (reader.hasError())
        std::abort();
    QByteArray sorted;
    for (auto room = rooms.constBegin(); room != rooms.constEnd(); ++room)
        sorted += QByteArray::number(room.key()) + ':' + room.value() + ';';
    return sorted;
}

// Summaries have no key here, so their hex texts are sorted instead. Duplicates stay, and a
// summary lost or doubled in the second writing shows as a difference.
QByteArray sortedSummaries(const QByteArray &bytes)
{
    QList<QByteArray> summaries;
    ArgReader reader(bytes);
    while (reader.hasNext())
        summaries << reader.readByteArray().toHex();
    if (reader.hasError())
        std::abort();
    std::sort(summaries.begin(), summaries.end());
    return summaries.join(';');
}

// Splits a payload into its three members and normalizes each by its own rule. The reads must keep
// this order: unread summaries, charts, checksums.
QByteArray sortedPayload(const QByteArray &payload)
{
    ArgReader reader(payload);
    const QByteArray unread = sortedSummaries(reader.readByteArray());
    const QByteArray charts = sortedPairs(reader.readByteArray());
    const QByteArray checksums = sortedChecksums(reader.readByteArray());
    if (reader.hasError())
        std::abort();
    return unread + '|' + charts + '|' + checksums;
}

// Reads, writes, reads the writing again and writes once more: the two
// writings must hold the same.
template <typename Member, typename Sorted>
void roundTrip(Member *member, const QByteArray &bytes, Sorted sorted)
{
    // Refusing the input is a valid outcome; only what was accepted has to survive the round trip.
    if (!member->fromByteArray(bytes))
        return;
    const QByteArray written = member->toByteArray();
    // The member now reads its own writing, which must be accepted. Only then is the second
    // writing made and compared.
    if (!member->fromByteArray(written) || sorted(member->toByteArray()) != sorted(written))
        std::abort();
}

// Gives the plain hash the two member functions that roundTrip calls.
struct Checksums {
    StorageCacheUtil::ChecksumsByRoomId hash;
    bool fromByteArray(const QByteArray &bytes) { return StorageCacheUtil::fromByteArray(bytes, &hash); }
    QByteArray toByteArray() const { return StorageCacheUtil::toByteArray(hash); }
};

// The envelope needs a whole storage cache, over a file of its own.
StorageCacheImpl *storageCache()
{
    // Both objects are made on first use and kept by pointers that are not deleted, so no static
    // destructor removes the directory while the storage still uses its file.
    static QTemporaryDir *dir = new QTemporaryDir;
    static StorageCacheImpl *cache = [] {
        auto *storage = new StorageImpl;
        if (!storage->init(dir->filePath(QStringLiteral("tolvar_server_database_v9.db"))))
            std::abort();
        return new StorageCacheImpl(storage, nullptr);
    }();
    return cache;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool silenced = (qInstallMessageHandler(silence), true);
    Q_UNUSED(silenced)
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    // The first byte picks the reader and is not part of its bytes: 7 % 5 is 2, the unread
    // summaries; a remainder of 4 goes to the checksums.
    switch (data[0] % 5) {
    case 0: {
        // This cache lives on from run to run, while the other cases build a new member for each
        // input.
        StorageCacheImpl *cache = storageCache();
        if (!cache->fromByteArray(bytes))
            return 0;
        const QByteArray written = cache->toByteArray();
        if (!cache->fromByteArray(written))
            std::abort();
        ArgReader first(written);
        ArgReader second(cache->toByteArray());
        // The number in front of the payload has to be read past in both writings; only the
        // payloads are compared.
        first.readInt16();
        second.readInt16();
        if (sortedPayload(first.readByteArray()) != sortedPayload(second.readByteArray()))
            std::abort();
        break;
    }
    case 1: {
        TextMessageCache cache(nullptr, nullptr);
        roundTrip(&cache, bytes, sortedPayload);
        break;
    }
    case 2: {
        UnreadTextMessagesSummaryCache cache(nullptr, nullptr);
        roundTrip(&cache, bytes, sortedSummaries);
        break;
    }
    case 3: {
        DiscussionChartCache cache(nullptr);
        roundTrip(&cache, bytes, sortedPairs);
        break;
    }
    default: {
        Checksums checksums;
        roundTrip(&checksums, bytes, sortedChecksums);
        break;
    }
    }
    return 0;
}
