/*
 * Carries one sample of a server's state: uptime, sampling time, disk, memory, processor load and
 * network rates. The constructor copies the measured numbers into the members and marks the object
 * as non-null; toString lists them for reading. Nothing is computed or checked here, so units and
 * plausibility are up to whoever takes the sample. A new measurement has to be added to the
 * parameters, the initialiser list and toString.
 */
#include "persistent_data_entities/tolvar_server_health.h"

#include "vudov_core/to_string_builder.h"

// The order of arguments matters more than usual: eight qint64 values are followed by three
// doubles and four qint32 values, so two swapped neighbours, such as total and free memory,
// compile without an error. Figures that do not fit together, such as more free than total memory,
// are stored as given. The four rates are 32-bit and end at 2147483647 bytes per second, so a
// larger rate must be limited before the call.
TolvarServerHealth::TolvarServerHealth(qint64 serverUptimeInMillis, qint64 samplingTimestampInMillis,
                                       qint64 totalDiskSpaceInBytes, qint64 diskSpaceUsedByDatabaseInBytes,
                                       qint64 diskSpaceUsedByAttachmentsInBytes, qint64 totalRamInBytes,
                                       qint64 freeRamInBytes, qint64 ramUsedByCurrentProcessInBytes,
                                       double totalCpuUsageInPercents, double cpuUsageByCurrentProcessInPercents,
                                       double cpuUsageByMainThreadInPercents, qint32 tcpDataInputInBytesPerSecond,
                                       qint32 tcpDataOutputInBytesPerSecond, qint32 udpDataInputInBytesPerSecond,
                                       qint32 udpDataOutputInBytesPerSecond)
    : m_isNull(false)
    , m_serverUptimeInMillis(serverUptimeInMillis)
    , m_samplingTimestampInMillis(samplingTimestampInMillis)
    , m_totalDiskSpaceInBytes(totalDiskSpaceInBytes)
    , m_diskSpaceUsedByDatabaseInBytes(diskSpaceUsedByDatabaseInBytes)
    , m_diskSpaceUsedByAttachmentsInBytes(diskSpaceUsedByAttachmentsInBytes)
    , m_totalRamInBytes(totalRamInBytes)
    , m_freeRamInBytes(freeRamInBytes)
    , m_ramUsedByCurrentProcessInBytes(ramUsedByCurrentProcessInBytes)
    , m_totalCpuUsageInPercents(totalCpuUsageInPercents)
    , m_cpuUsageByCurrentProcessInPercents(cpuUsageByCurrentProcessInPercents)
    , m_cpuUsageByMainThreadInPercents(cpuUsageByMainThreadInPercents)
    , m_tcpDataInputInBytesPerSecond(tcpDataInputInBytesPerSecond)
    , m_tcpDataOutputInBytesPerSecond(tcpDataOutputInBytesPerSecond)
    , m_udpDataInputInBytesPerSecond(udpDataInputInBytesPerSecond)
    , m_udpDataOutputInBytesPerSecond(udpDataOutputInBytesPerSecond)
{
}

// Labels are string literals and do not follow a renamed member, so both have to be changed
// together. The null flag comes first, so a reader can tell at once whether the numbers below were
// passed in as a sample.
QString TolvarServerHealth::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addInt64(QStringLiteral("m_serverUptimeInMillis"), m_serverUptimeInMillis);
    builder.addInt64(QStringLiteral("m_samplingTimestampInMillis"), m_samplingTimestampInMillis);
    builder.addInt64(QStringLiteral("m_totalDiskSpaceInBytes"), m_totalDiskSpaceInBytes);
    builder.addInt64(QStringLiteral("m_diskSpaceUsedByDatabaseInBytes"), m_diskSpaceUsedByDatabaseInBytes);
    builder.addInt64(QStringLiteral("m_diskSpaceUsedByAttachmentsInBytes"), m_diskSpaceUsedByAttachmentsInBytes);
    builder.addInt64(QStringLiteral("m_totalRamInBytes"), m_totalRamInBytes);
    builder.addInt64(QStringLiteral("m_freeRamInBytes"), m_freeRamInBytes);
    builder.addInt64(QStringLiteral("m_ramUsedByCurrentProcessInBytes"), m_ramUsedByCurrentProcessInBytes);
    builder.addDouble(QStringLiteral("m_totalCpuUsageInPercents"), m_totalCpuUsageInPercents);
    builder.addDouble(QStringLiteral("m_cpuUsageByCurrentProcessInPercents"), m_cpuUsageByCurrentProcessInPercents);
    builder.addDouble(QStringLiteral("m_cpuUsageByMainThreadInPercents"), m_cpuUsageByMainThreadInPercents);
    builder.addInt(QStringLiteral("m_tcpDataInputInBytesPerSecond"), m_tcpDataInputInBytesPerSecond);
    builder.addInt(QStringLiteral("m_tcpDataOutputInBytesPerSecond"), m_tcpDataOutputInBytesPerSecond);
    builder.addInt(QStringLiteral("m_udpDataInputInBytesPerSecond"), m_udpDataInputInBytesPerSecond);
    builder.addInt(QStringLiteral("m_udpDataOutputInBytesPerSecond"), m_udpDataOutputInBytesPerSecond);
    return builder.toString();
}
