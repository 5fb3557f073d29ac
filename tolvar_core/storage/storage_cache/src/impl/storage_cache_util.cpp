/*
 * Converts the nested checksum hashes to snapshot bytes and back by running the shared pair
 * routines twice, once over rooms and once over the page sizes of each room.
 */
#include "storage/storage_cache/src/impl/storage_cache_util.h"

namespace storage_cache_impl {

QByteArray StorageCacheUtil::toByteArray(const ChecksumsByRoomId &checksumsByRoomId)
{
    return pairsToByteArray(checksumsByRoomId, [](qint64, const Checksums &checksums) {
        return pairsToByteArray(checksums, [](qint64, const QByteArray &checksum) { return checksum; });
    });
}

bool StorageCacheUtil::fromByteArray(const QByteArray &bytes, ChecksumsByRoomId *checksumsByRoomId)
{
    return pairsFromByteArray(bytes, checksumsByRoomId, [](qint64, const QByteArray &valueBytes, Checksums *checksums) {
        // The type of the target picks the page size overload; one bad room fails the whole read.
        return fromByteArray(valueBytes, checksums);
    });
}

bool StorageCacheUtil::fromByteArray(const QByteArray &bytes, Checksums *checksums)
{
    return pairsFromByteArray(bytes, checksums, [](qint64, const QByteArray &valueBytes, QByteArray *checksum) {
        *checksum = valueBytes;
        // Any bytes are accepted as a checksum, even none.
        return true;
    });
}

} // namespace storage_cache_impl
