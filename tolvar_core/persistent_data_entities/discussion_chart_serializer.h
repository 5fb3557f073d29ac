#pragma once

#include <QByteArray>
#include <QMap>
#include <QtGlobal>

#include "persistent_data_entities/discussion_chart.h"
#include "persistent_data_entities/flat_set.h"

// The byte form of a discussion chart, which the storage cache's snapshot
// carries: zero bytes for a null chart, otherwise one ArgList of Int64 room
// id, Int64Vector top-level ids, and two ByteArrays holding inner ArgLists of
// (Int64 top-level id, Int64Vector discussion ids) and (Int64 message id,
// Int64 creation time) pairs in ascending key order.
class DiscussionChartSerializer {
public:
    static QByteArray toByteArray(const DiscussionChart &chart);
    // Damaged bytes log one critical line and give a null chart.
    static DiscussionChart fromByteArray(const QByteArray &bytes);

    // The inner lists. On failure they log the reader's error, return false
    // and leave *out as it was.
    static bool fromByteArray(const QByteArray &bytes, QMap<qint64, FlatSet<qint64>> *out);
    static bool fromByteArray(const QByteArray &bytes, QMap<qint64, qint64> *out);
};
