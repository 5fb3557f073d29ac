/*
 * Takes one reading of machine and process memory from /proc. current() needs both files to parse
 * before it builds a non-null object, so a caller gets all three values or the null reading. The
 * free amount is the kernel's MemAvailable figure.
 */
#include "system_info_kit/memory_use_info.h"

#include "system_info_kit/impl/proc_readings.h"
#include "vudov_core/to_string_builder.h"

#include <QDebug>

// Giving values is what makes a reading non-null, even when they are all zero.
MemoryUseInfo::MemoryUseInfo(qint64 totalRamInBytes, qint64 freeRamInBytes, qint64 ramUsedByCurrentProcessInBytes)
    : m_isNull(false)
    , m_totalRamInBytes(totalRamInBytes)
    , m_freeRamInBytes(freeRamInBytes)
    , m_ramUsedByCurrentProcessInBytes(ramUsedByCurrentProcessInBytes)
{
}

MemoryUseInfo MemoryUseInfo::current()
{
    using namespace system_info_kit_impl;
    qint64 total = 0;
    qint64 available = 0;
    // An unreadable file arrives as empty text, which the parser rejects, so this one check covers
    // both reading and parsing.
    if (!parseMemInfo(readProcFile(QStringLiteral("/proc/meminfo")), &total, &available)) {
        qCritical() << "Error on GlobalMemoryStatusEx call";
        return MemoryUseInfo();
    }
    qint64 resident = 0;
    if (!parseResidentSet(readProcFile(QStringLiteral("/proc/self/status")), &resident)) {
        qCritical() << "Error on GetProcessMemoryInfo call";
        return MemoryUseInfo();
    }
    return MemoryUseInfo(total, available, resident);
}

QString MemoryUseInfo::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addInt64(QStringLiteral("m_totalRamInBytes"), m_totalRamInBytes);
    builder.addInt64(QStringLiteral("m_freeRamInBytes"), m_freeRamInBytes);
    builder.addInt64(QStringLiteral("m_ramUsedByCurrentProcessInBytes"), m_ramUsedByCurrentProcessInBytes);
    return builder.toString();
}
