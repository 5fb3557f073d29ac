/*
 * Builds the processor record from the text of /proc/cpuinfo and renders its fields as a string.
 */
#include "system_info_kit/cpu_info.h"

#include "system_info_kit/impl/proc_readings.h"
#include "vudov_core/to_string_builder.h"

// A record made from values is never null, even if the name is empty.
CpuInfo::CpuInfo(const QString &name, bool processBinaryTranslated)
    : m_isNull(false)
    , m_name(name)
    , m_processBinaryTranslated(processBinaryTranslated)
{
}

CpuInfo CpuInfo::current()
{
    using namespace system_info_kit_impl;
    QString name;
    // A failed parse ends in the default record, so callers can tell it by isNull().
    if (!parseCpuModelName(readProcFile(QStringLiteral("/proc/cpuinfo")), &name))
        return CpuInfo();
    return CpuInfo(name, false);
}

QString CpuInfo::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addString(QStringLiteral("m_name"), m_name);
    builder.addBool(QStringLiteral("m_processBinaryTranslated"), m_processBinaryTranslated);
    return builder.toString();
}
