/*
 * Converts the two ping answers between multimaps keyed by user id and their wire forms: scores as
 * packed records inside one byte array, round-trip times as pairs of list elements. Both readers
 * tolerate incomplete input and return true, so neither makes a message fail. The times reader
 * consumes the rest of the list, so a field placed after it would find no elements left.
 */
#include "client_server_protocol/impl/ping_codecs.h"

#include "vudov_core/byte_array_reader.h"
#include "vudov_core/byte_array_writer.h"

namespace client_server_protocol_impl {
namespace wire {

namespace {
constexpr int PingScoreRecordSize = 12;
} // namespace

bool PingScoreRecordForm::decode(const QByteArray &bytes, PingScoreMap *value)
{
    PingScoreMap scores;
    ByteArrayReader reader(&bytes);
    // 30 bytes give two records and leave 6 unread.
    while (reader.bytesAvailable() >= PingScoreRecordSize) {
        const qint64 userId = reader.readInt64();
        // The cast restores the sign: the bits 0xFFFF read back as -1.
        const qint16 latency = qint16(reader.readUInt16());
        const qint16 jitter = qint16(reader.readUInt16());
        scores.insert(userId, PingScore(latency, jitter));
    }
    *value = scores;
    return true;
}

QByteArray PingScoreRecordForm::encode(const PingScoreMap &value)
{
    ByteArrayWriter writer;
    for (auto it = value.cbegin(); it != value.cend(); ++it) {
        writer.writeInt64(it.key());
        writer.writeInt16(it.value().latencyInMillis());
        writer.writeInt16(it.value().jitterInMillis());
    }
    return writer.data();
}

void PingScoreRecords::print(ToStringBuilder &builder, const QString &, const PingScoreMap &value)
{
    for (auto it = value.cbegin(); it != value.cend(); ++it)
        builder.addString(QString::number(it.key()), it.value().toString());
}

bool PingTimesPairs::read(ArgCursor &cursor, Value *value)
{
    const ArgList &args = cursor.args();
    PingTimes times;
    const int first = cursor.index();
    for (int i = first; i < args.count(); i += 2) {
        qint64 userId = 0;
        QVector<qint16> roundTripTimes;
        if (!args.getInt64(i, &userId))
            userId = 0;
        if (!args.getInt16Vector(i + 1, &roundTripTimes))
            roundTripTimes.clear();
        times.insert(userId, roundTripTimes);
    }
    // Advances by what was really left, not by the loop's steps. With first at 1 and a count of 4,
    // the loop visits 1 and 3 and ends at 5, while the cursor moves by 3 to stop at 4.
    cursor.advance(args.count() - first);
    *value = times;
    return true;
}

void PingTimesPairs::write(ArgList &args, const Value &value)
{
    for (auto it = value.cbegin(); it != value.cend(); ++it) {
        args.appendInt64(it.key());
        args.appendInt16Vector(it.value());
    }
}

} // namespace wire
} // namespace client_server_protocol_impl
