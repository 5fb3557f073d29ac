#pragma once

#include "system_info_kit/disk_use_info.h"

#include <QObject>
#include <QString>

// The latest disk-use sample of one path (a file or a folder), refreshed
// once a second by that path's sampler, shared by the monitors of the path.
class DiskUseInfoMonitor : public QObject {
    Q_OBJECT

public:
    static DiskUseInfoMonitor *create(const QString &path, QObject *parent = nullptr);

    // Null until the first sample arrives, and while the path does not exist.
    virtual const DiskUseInfo &diskUseInfo() const = 0;

    // The path given at construction, with native separators.
    const QString &path() const { return m_path; }

signals:
    void changed();

protected:
    DiskUseInfoMonitor(const QString &path, QObject *parent);

private:
    QString m_path;
};
