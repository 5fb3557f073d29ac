/*
 * Packs a server health sample into a flat element list and unpacks it by position. The reader
 * collects values into one array per type and passes them to the constructor by index, so the
 * writer's append order, the array sizes and the constructor call have to change together.
 */
#include "client_server_protocol/impl/server_health_serializer.h"

#include <QtDebug>

#include "vudov_core/arg_list.h"

namespace client_server_protocol {

bool ServerHealthSerializer::fromByteArray(const QByteArray &bytes, TolvarServerHealth *out)
{
    ArgList args;
    if (!ArgList::fromByteArray(bytes, &args)) {
        qCritical() << "Cannot create args";
        return false;
    }
    qint64 int64s[8] = {};
    double doubles[3] = {};
    qint32 int32s[4] = {};
    bool ok = true;
    // One index runs through the three loops: Int64 at 0 to 7, Double at 8 to 10, Int32 at 11 to
    // 14. After a failure ok short-circuits the remaining reads, and index no longer moves.
    int index = 0;
    for (qint64 &value : int64s)
        ok = ok && args.getInt64(index++, &value);
    for (double &value : doubles)
        ok = ok && args.getDouble(index++, &value);
    for (qint32 &value : int32s)
        ok = ok && args.getInt32(index++, &value);
    if (!ok) {
        qCritical() << "Wrong args:" << args.toString();
        return false;
    }
    *out = TolvarServerHealth(int64s[0], int64s[1], int64s[2], int64s[3], int64s[4], int64s[5], int64s[6], int64s[7],
                              doubles[0], doubles[1], doubles[2], int32s[0], int32s[1], int32s[2], int32s[3]);
    return true;
}

// The groups by type matter as much as the order within them: a new Int64 must go before the first
// Double and shifts the position of each later element.
QByteArray ServerHealthSerializer::toByteArray(const TolvarServerHealth &health)
{
    ArgList args;
    args.appendInt64(health.serverUptimeInMillis());
    args.appendInt64(health.samplingTimestampInMillis());
    args.appendInt64(health.totalDiskSpaceInBytes());
    args.appendInt64(health.diskSpaceUsedByDatabaseInBytes());
    args.appendInt64(health.diskSpaceUsedByAttachmentsInBytes());
    args.appendInt64(health.totalRamInBytes());
    args.appendInt64(health.freeRamInBytes());
    args.appendInt64(health.ramUsedByCurrentProcessInBytes());
    args.appendDouble(health.totalCpuUsageInPercents());
    args.appendDouble(health.cpuUsageByCurrentProcessInPercents());
    args.appendDouble(health.cpuUsageByMainThreadInPercents());
    args.appendInt32(health.tcpDataInputInBytesPerSecond());
    args.appendInt32(health.tcpDataOutputInBytesPerSecond());
    args.appendInt32(health.udpDataInputInBytesPerSecond());
    args.appendInt32(health.udpDataOutputInBytesPerSecond());
    return args.toByteArray();
}

} // namespace client_server_protocol
