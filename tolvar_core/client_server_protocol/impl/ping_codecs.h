#pragma once

#include <QByteArray>
#include <QMultiMap>
#include <QString>

#include "client_server_protocol/impl/wire_codecs.h"
#include "persistent_data_entities/ping_score.h"
#include "persistent_data_entities/ping_times.h"

// The two codecs of the ping answers. Both maps keep their entries by user id
// ascending, the newest entry of an id first; readers insert in arrival order.
namespace client_server_protocol_impl {
namespace wire {

using PingScoreMap = QMultiMap<qint64, PingScore>;

// The scores as 12-byte records in one ByteArray element: user id (8 bytes),
// latency, jitter (2 bytes each), little-endian, no count. Fewer than 12
// trailing bytes are ignored; the bytes never fail the message.
struct PingScoreRecordForm {
    static bool decode(const QByteArray &bytes, PingScoreMap *value);
    static QByteArray encode(const PingScoreMap &value);
};

// The map has no name of its own in the text: one pair per entry, named by
// the user id in full.
struct PingScoreRecords : InBytes<PingScoreMap, PingScoreRecordForm> {
    static void print(ToStringBuilder &builder, const QString &label, const PingScoreMap &value);
};

// The times as pairs of elements to the end of the list: user id (Int64),
// times (Int16Vector). An element that is missing or of another tag gives key 0
// or an empty vector for its pair, and reading goes on.
struct PingTimesPairs : DefaultText {
    using Value = PingTimes;
    static Value initial() { return PingTimes(); }
    static bool read(ArgCursor &cursor, Value *value);
    static void write(ArgList &args, const Value &value);
};

} // namespace wire
} // namespace client_server_protocol_impl
