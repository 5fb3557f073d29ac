#pragma once

#include <QMetaType>
#include <QString>

// One sample of disk use for a path: the size and free space of its volume
// and the bytes the path itself takes (a file's size, or the total size of a
// folder's files).
class DiskUseInfo {
public:
    DiskUseInfo() = default;
    DiskUseInfo(const QString &path, qint64 totalDiskSpaceInBytes, qint64 freeDiskSpaceInBytes,
                qint64 usedDiskSpaceInBytes);

    bool isNull() const { return m_isNull; }
    const QString &path() const { return m_path; }
    qint64 totalDiskSpaceInBytes() const { return m_totalDiskSpaceInBytes; }
    qint64 freeDiskSpaceInBytes() const { return m_freeDiskSpaceInBytes; }
    qint64 usedDiskSpaceInBytes() const { return m_usedDiskSpaceInBytes; }

    QString toString() const;

private:
    bool m_isNull = true;
    QString m_path;
    qint64 m_totalDiskSpaceInBytes = 0;
    qint64 m_freeDiskSpaceInBytes = 0;
    qint64 m_usedDiskSpaceInBytes = 0;
};

Q_DECLARE_METATYPE(DiskUseInfo)
