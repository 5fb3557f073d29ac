// Summary checksum of a large room: cutting its id-to-last-modified map into
// pages of 100 and checksumming the page list.
#include <benchmark/benchmark.h>

#include "persistent_data_entities/entity_id_to_last_modified_map.h"

namespace {

constexpr int EntryCount = 1000000;
constexpr int PageSize = 100;

// Built on the first call and shared by the benchmarks after that. Each of them calls this before
// its timing loop, so building the million entries isn't measured.
const EntityIdToLastModifiedMap &largeRoom()
{
    static const EntityIdToLastModifiedMap map = [] {
        EntityIdToLastModifiedMap result;
        qint64 time = 1700000000000;
        for (int i = 0; i < EntryCount; ++i) {
            // Steps of 1 to 7 ms keep the times strictly rising but unevenly spaced.
            time += 1 + i % 7;
            // Ids run 1, 4, 7 up to 2,999,998, so they are ascending with gaps.
            result.insert(qint64(i) * 3 + 1, time);
        }
        return result;
    }();
    return map;
}

void BM_ToEntityPages(benchmark::State &state)
{
    const EntityIdToLastModifiedMap &map = largeRoom();
    for (auto _ : state) {
        EntityPageList pages = map.toEntityPages(PageSize);
        benchmark::DoNotOptimize(pages);
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(BM_ToEntityPages)->Unit(benchmark::kMillisecond);

void BM_EntityPageListChecksum(benchmark::State &state)
{
    // A million entries in pages of 100 make 10,000 pages, cut once so that only the checksum is
    // timed.
    const EntityPageList pages = largeRoom().toEntityPages(PageSize);
    for (auto _ : state) {
        QByteArray checksum = pages.checksum();
        benchmark::DoNotOptimize(checksum);
    }
    // Items are pages here, not map entries as in the other two checksum benchmarks.
    state.SetItemsProcessed(state.iterations() * pages.size());
}
BENCHMARK(BM_EntityPageListChecksum)->Unit(benchmark::kMillisecond);

void BM_RoomSummaryChecksum(benchmark::State &state)
{
    const EntityIdToLastModifiedMap &map = largeRoom();
    for (auto _ : state) {
        QByteArray checksum = map.toEntityPages(PageSize).checksum();
        benchmark::DoNotOptimize(checksum);
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(BM_RoomSummaryChecksum)->Unit(benchmark::kMillisecond);

void BM_SubMapOfOnePage(benchmark::State &state)
{
    const EntityIdToLastModifiedMap &map = largeRoom();
    // The bounds are the ids of entries 500,000 and 500,099: 1,500,001 and 1,500,298, which is 100
    // entries counting both ends.
    const EntityIdRange range(1500001, 1500001 + 3 * (PageSize - 1));
    for (auto _ : state) {
        EntityIdToLastModifiedMap sub = map.subMap(range);
        benchmark::DoNotOptimize(sub);
    }
}
BENCHMARK(BM_SubMapOfOnePage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
