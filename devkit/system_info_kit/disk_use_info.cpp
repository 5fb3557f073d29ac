/*
 * Holds one sample of disk use and renders its fields as a string.
 */
#include "system_info_kit/disk_use_info.h"

#include "vudov_core/to_string_builder.h"

// Used bytes belong to the path, so they need not add up with the free bytes to the total: a
// 5-byte file on a 100-byte volume with 40 free gives 5, not 60.
DiskUseInfo::DiskUseInfo(const QString &path, qint64 totalDiskSpaceInBytes, qint64 freeDiskSpaceInBytes,
                         qint64 usedDiskSpaceInBytes)
    : m_isNull(false)
    , m_path(path)
    , m_totalDiskSpaceInBytes(totalDiskSpaceInBytes)
    , m_freeDiskSpaceInBytes(freeDiskSpaceInBytes)
    , m_usedDiskSpaceInBytes(usedDiskSpaceInBytes)
{
}

QString DiskUseInfo::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addString(QStringLiteral("m_path"), m_path);
    builder.addInt64(QStringLiteral("m_totalDiskSpaceInBytes"), m_totalDiskSpaceInBytes);
    builder.addInt64(QStringLiteral("m_freeDiskSpaceInBytes"), m_freeDiskSpaceInBytes);
    builder.addInt64(QStringLiteral("m_usedDiskSpaceInBytes"), m_usedDiskSpaceInBytes);
    return builder.toString();
}
