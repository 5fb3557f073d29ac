#pragma once

#include "vudov_core/arg_list.h"
#include "vudov_core/arg_reader.h"

#include <QByteArray>
#include <QDebug>
#include <QHash>
#include <QtGlobal>

namespace storage_cache_impl {

// The snapshot form of the summary checksums: per room an Int64 room id and
// a ByteArray holding, per page size, an Int64 page size and a ByteArray
// checksum.
class StorageCacheUtil {
public:
    using Checksums = QHash<qint64, QByteArray>;
    using ChecksumsByRoomId = QHash<qint64, Checksums>;

    static QByteArray toByteArray(const ChecksumsByRoomId &checksumsByRoomId);
    // The target is replaced only when the whole of the bytes parses; false
    // with a critical line otherwise.
    static bool fromByteArray(const QByteArray &bytes, ChecksumsByRoomId *checksumsByRoomId);
    static bool fromByteArray(const QByteArray &bytes, Checksums *checksums);

    // The shared form of the keyed snapshot members: an ArgList of pairs of
    // an Int64 key and a ByteArray value, written in the hash's order.
    template <typename Value, typename Write>
    static QByteArray pairsToByteArray(const QHash<qint64, Value> &hash, Write write)
    {
        ArgList list;
        for (auto entry = hash.constBegin(); entry != hash.constEnd(); ++entry) {
            list.appendInt64(entry.key());
            list.appendByteArray(write(entry.key(), entry.value()));
        }
        return list.toByteArray();
    }
    // Reads such pairs, a repeated key replacing the earlier value; the
    // target is replaced only when every pair was read and parsed (parse
    // gets key, bytes and the value to fill, and logs its own refusal).
    template <typename Value, typename Parse>
    static bool pairsFromByteArray(const QByteArray &bytes, QHash<qint64, Value> *target, Parse parse)
    {
        ArgReader reader(bytes);
        QHash<qint64, Value> read;
        while (reader.hasNext()) {
            const qint64 key = reader.readInt64();
            const QByteArray valueBytes = reader.readByteArray();
            if (reader.hasError())
                break;
            Value value;
            if (!parse(key, valueBytes, &value))
                return false;
            read.insert(key, value);
        }
        if (reader.hasError()) {
            qCritical() << reader.errorText();
            return false;
        }
        *target = read;
        return true;
    }
};

} // namespace storage_cache_impl
