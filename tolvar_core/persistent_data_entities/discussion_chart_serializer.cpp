/*
 * Turns a chart into nested argument lists and back. Writing flattens both maps into alternating
 * key and value elements, packs them as inner byte arrays and puts them behind the room id and the
 * top-level ids. Reading takes the elements in that same order and hands the inner arrays to
 * readPairs, and a failure at either level ends in a null chart.
 */
#include "persistent_data_entities/discussion_chart_serializer.h"

#include "vudov_core/arg_list.h"
#include "vudov_core/arg_reader.h"

#include <QDebug>

QByteArray DiscussionChartSerializer::toByteArray(const DiscussionChart &chart)
{
    // A chart that is merely empty still writes its room id and lists, so it reads back as
    // non-null.
    if (chart.isNull())
        return QByteArray();

    ArgList discussions;
    const auto &discussionIds = chart.discussionTextMessageIds();
    // A discussion {7: {12, 15}} becomes the two elements 7 and [12, 15].
    for (auto it = discussionIds.constBegin(); it != discussionIds.constEnd(); ++it) {
        discussions.appendInt64(it.key());
        discussions.appendInt64Vector(it.value().vector());
    }
    ArgList createdTimes;
    const auto &created = chart.textMessageCreatedUtcMillis();
    for (auto it = created.constBegin(); it != created.constEnd(); ++it) {
        createdTimes.appendInt64(it.key());
        createdTimes.appendInt64(it.value());
    }

    ArgList args;
    args.appendInt64(chart.roomId());
    args.appendInt64Vector(chart.topLevelTextMessageIds().vector());
    args.appendByteArray(discussions.toByteArray());
    args.appendByteArray(createdTimes.toByteArray());
    return args.toByteArray();
}

DiscussionChart DiscussionChartSerializer::fromByteArray(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return DiscussionChart();

    ArgReader reader(bytes);
    const qint64 roomId = reader.readInt64();
    // The FlatSet constructor sorts and drops duplicates, so the binary searches work even if the
    // stored ids were out of order.
    const FlatSet<qint64> topLevelTextMessageIds(reader.readInt64Vector());
    QMap<qint64, FlatSet<qint64>> discussions;
    if (!fromByteArray(reader.readByteArray(), &discussions))
        return DiscussionChart();
    QMap<qint64, qint64> createdTimes;
    if (!fromByteArray(reader.readByteArray(), &createdTimes))
        return DiscussionChart();
    // Covers the outer elements only; the inner lists were checked by their own readers.
    if (reader.hasError()) {
        qCritical().noquote() << reader.errorText();
        return DiscussionChart();
    }
    return DiscussionChart(roomId, topLevelTextMessageIds, discussions, createdTimes);
}

namespace {

// Reads (Int64 key, value) pairs until the list ends or a read fails; the
// loop is bounded by the elements that are there.
template <typename Value, typename ReadValue>
bool readPairs(const QByteArray &bytes, QMap<qint64, Value> *out, ReadValue readValue)
{
    ArgReader reader(bytes);
    // Filled aside and assigned after the error check, which keeps *out untouched on failure.
    QMap<qint64, Value> result;
    while (reader.hasNext()) {
        const qint64 key = reader.readInt64();
        Value value = readValue(reader);
        // Checked before the insert so that a key whose value could not be read is not stored.
        if (reader.hasError())
            break;
        // If a key occurs twice, the later pair replaces the earlier one.
        result.insert(key, value);
    }
    if (reader.hasError()) {
        qCritical().noquote() << reader.errorText();
        return false;
    }
    *out = result;
    return true;
}

} // namespace

bool DiscussionChartSerializer::fromByteArray(const QByteArray &bytes, QMap<qint64, FlatSet<qint64>> *out)
{
    return readPairs(bytes, out, [](ArgReader &reader) { return FlatSet<qint64>(reader.readInt64Vector()); });
}

bool DiscussionChartSerializer::fromByteArray(const QByteArray &bytes, QMap<qint64, qint64> *out)
{
    return readPairs(bytes, out, [](ArgReader &reader) { return reader.readInt64(); });
}
