/*
 * Holds one sample of processor use and renders its fields as a string.
 */
#include "system_info_kit/cpu_use_info.h"

#include "vudov_core/to_string_builder.h"

// Values are stored unchecked, so the caller keeps them in range. The main thread's figure is a
// share of the process's time, not of the system's: 20 for the process and 50 for the thread mean
// 10 percent of the system.
CpuUseInfo::CpuUseInfo(double totalCpuUsageInPercents, double cpuUsageByCurrentProcessInPercents,
                       double cpuUsageByMainThreadInPercents)
    : m_isNull(false)
    , m_totalCpuUsageInPercents(totalCpuUsageInPercents)
    , m_cpuUsageByCurrentProcessInPercents(cpuUsageByCurrentProcessInPercents)
    , m_cpuUsageByMainThreadInPercents(cpuUsageByMainThreadInPercents)
{
}

QString CpuUseInfo::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addDouble(QStringLiteral("m_totalCpuUsageInPercents"), m_totalCpuUsageInPercents);
    builder.addDouble(QStringLiteral("m_cpuUsageByCurrentProcessInPercents"), m_cpuUsageByCurrentProcessInPercents);
    builder.addDouble(QStringLiteral("m_cpuUsageByMainThreadInPercents"), m_cpuUsageByMainThreadInPercents);
    return builder.toString();
}
