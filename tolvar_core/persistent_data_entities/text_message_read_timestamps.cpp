/*
 * Turns the map of readers into a flat run of 16-byte records and back, and into a text form.
 * Since no count is stored, the length of the bytes alone decides how many records are read.
 */
#include "persistent_data_entities/text_message_read_timestamps.h"

#include "vudov_core/byte_array_reader.h"
#include "vudov_core/byte_array_writer.h"
#include "vudov_core/function_name.h"

TextMessageReadTimestamps TextMessageReadTimestamps::fromByteArray(const QByteArray &bytes)
{
    TextMessageReadTimestamps result;
    ByteArrayReader reader(&bytes);
    // Only whole records are taken, so the loop is bounded by the bytes.
    qint64 userId = 0;
    qint64 readUtcMillis = 0;
    // The user id must be read before the time, as written. With 40 bytes, two records are
    // inserted; the last 8 bytes still fill userId, but the time read fails and nothing more is
    // inserted.
    while (reader.tryReadInt64(&userId) && reader.tryReadInt64(&readUtcMillis))
        result.insert(userId, readUtcMillis);
    return result;
}

QByteArray TextMessageReadTimestamps::toByteArray() const
{
    ByteArrayWriter writer;
    for (auto it = constBegin(); it != constEnd(); ++it) {
        writer.writeInt64(it.key());
        writer.writeInt64(it.value());
    }
    return writer.data();
}

QString TextMessageReadTimestamps::toString() const
{
    QString result = VUDOV_SHORT_CLASS_NAME;
    result += QLatin1Char('[');
    for (auto it = constBegin(); it != constEnd(); ++it) {
        if (it != constBegin())
            result += QStringLiteral(", ");
        result += QString::number(it.key()) + QLatin1Char(':') + QString::number(it.value());
    }
    result += QLatin1Char(']');
    return result;
}
