/*
 * Times the byte form of a message's properties and the in-memory chart of a room's threads, both
 * on generated data. The property benchmarks share one builder: the read cases parse bytes made
 * once before the loop, while the write and round-trip cases serialize again in each iteration.
 * The chart benchmarks feed generated messages through the chart's insert and delete callbacks, or
 * turn a filled chart to bytes and back. Results pass through DoNotOptimize so that the compiler
 * can't drop the work being timed.
 */
#include "persistent_data_entities/discussion_chart.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/text_message_properties.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int ReactionCount = 1000;
constexpr int ReadTimestampCount = 10000;
constexpr int ChartMessageCount = 100000;
constexpr qint64 RoomId = 10;

// Users 1 to 1000 react with the five texts in turn, so each text is given 200 times, and users 1
// to 10,000 have a read timestamp. The timestamps therefore make up most of the entries.
TextMessageProperties busyProperties()
{
    TextMessageProperties properties;
    const QStringList texts {QStringLiteral("\U0001F44D"), QStringLiteral("\u2764"), QStringLiteral("\U0001F602"),
                             QStringLiteral("\U0001F389"), QStringLiteral("+1")};
    for (int i = 0; i < ReactionCount; ++i)
        properties.userReactions().setUserReaction(i + 1, texts.at(i % texts.size()), 1700000000000LL + i);
    for (int i = 0; i < ReadTimestampCount; ++i)
        properties.textMessageReadTimestamps().insert(i + 1, 1700000000000LL + i);
    properties.setIssueAssignees({1, 2, 3});
    properties.setDateTimeDuration(DateTimeDuration(1700000000000LL, 3600000));
    return properties;
}

void BM_TextMessagePropertiesWrite(benchmark::State &state)
{
    const TextMessageProperties properties = busyProperties();
    for (auto _ : state)
        benchmark::DoNotOptimize(properties.toByteArray());
    state.counters["bytes"] = properties.toByteArray().size();
}
BENCHMARK(BM_TextMessagePropertiesWrite)->Unit(benchmark::kMicrosecond);

void BM_TextMessagePropertiesRead(benchmark::State &state)
{
    // Serialized once before the loop, so only the parsing is timed.
    const QByteArray bytes = busyProperties().toByteArray();
    for (auto _ : state)
        benchmark::DoNotOptimize(TextMessageProperties::fromByteArray(bytes));
}
BENCHMARK(BM_TextMessagePropertiesRead)->Unit(benchmark::kMicrosecond);

void BM_TextMessagePropertiesRoundTrip(benchmark::State &state)
{
    const TextMessageProperties properties = busyProperties();
    for (auto _ : state)
        benchmark::DoNotOptimize(TextMessageProperties::fromByteArray(properties.toByteArray()));
}
BENCHMARK(BM_TextMessagePropertiesRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_ReadTimestampsOnly(benchmark::State &state)
{
    const QByteArray bytes = busyProperties().toByteArray();
    for (auto _ : state)
        benchmark::DoNotOptimize(TextMessageProperties::readTimestampsFromByteArray(bytes));
}
BENCHMARK(BM_ReadTimestampsOnly)->Unit(benchmark::kMicrosecond);

// The messages of a busy room: every replyEvery-th message opens a thread,
// the others reply to the thread opened last. replyEvery 1: all top-level.
QVector<TextMessage> roomMessages(int replyEvery)
{
    QVector<TextMessage> messages;
    messages.reserve(ChartMessageCount);
    qint64 topLevelId = 0;
    for (qint64 id = 1; id <= ChartMessageCount; ++id) {
        qint64 parentId = 0;
        // With replyEvery 10, ids 1, 11 and 21 open threads, and ids 2 to 10 get parent 1. Id 1
        // meets the condition for any replyEvery, so topLevelId is set before a reply uses it.
        // replyEvery is a divisor and must not be 0.
        if ((id - 1) % replyEvery == 0)
            topLevelId = id;
        else
            parentId = topLevelId;
        messages.append(TextMessage(id, 1, RoomId, parentId, TextMessageType::Regular, TextMarkupType::TextPlain,
                                    QString(), TextMessageProperties(), 1700000000000LL + id, 0));
    }
    return messages;
}

// Inserts 100,000 messages into one chart, then deletes them: oldest first
// (state.range(1) == 0) or newest first (1). Oldest first pays a vector
// shift per top-level removal.
void BM_DiscussionChartInsertThenDelete(benchmark::State &state)
{
    // Built once and only read by the iterations. The chart is new in each one, so its
    // construction and destruction are part of the time.
    const QVector<TextMessage> messages = roomMessages(int(state.range(0)));
    const bool newestFirst = state.range(1) != 0;
    for (auto _ : state) {
        DiscussionChart chart(RoomId, {}, {}, {});
        for (const TextMessage &m : messages)
            chart.onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(m);
        if (newestFirst) {
            // A reply has a higher id than the message that opened its thread, so walking
            // backwards also deletes replies before their top-level message.
            for (auto it = messages.crbegin(); it != messages.crend(); ++it)
                chart.onTextMessageDeleted_usedByDiscussionChartCacheOnly(*it);
        } else {
            // Discussions before their top-level message, as the engine deletes.
            for (const TextMessage &m : messages) {
                if (m.isInDiscussion())
                    chart.onTextMessageDeleted_usedByDiscussionChartCacheOnly(m);
            }
            for (const TextMessage &m : messages) {
                if (!m.isInDiscussion())
                    chart.onTextMessageDeleted_usedByDiscussionChartCacheOnly(m);
            }
        }
        benchmark::DoNotOptimize(chart.topLevelTextMessageIds().size());
    }
    // One item is a message both inserted and deleted, so an iteration counts 100,000 items, not
    // 200,000.
    state.SetItemsProcessed(state.iterations() * ChartMessageCount);
}
BENCHMARK(BM_DiscussionChartInsertThenDelete)
    ->ArgNames({"replyEvery", "newestFirst"})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond);

void BM_DiscussionChartByteForm(benchmark::State &state)
{
    DiscussionChart chart(RoomId, {}, {}, {});
    // Filled before the timing starts: 10,000 threads of one top-level message and nine replies.
    for (const TextMessage &m : roomMessages(10))
        chart.onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(m);
    for (auto _ : state)
        benchmark::DoNotOptimize(DiscussionChart::fromByteArray(chart.toByteArray()));
    state.counters["bytes"] = chart.toByteArray().size();
}
BENCHMARK(BM_DiscussionChartByteForm)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
