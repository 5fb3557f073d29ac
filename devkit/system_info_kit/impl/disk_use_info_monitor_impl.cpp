/*
 * Links a disk monitor to the worker shared by its path and keeps each sample it is sent.
 */
#include "system_info_kit/impl/disk_use_info_monitor_impl.h"

#include "system_info_kit/impl/disk_use_info_worker.h"

namespace system_info_kit_impl {

DiskUseInfoMonitorImpl::DiskUseInfoMonitorImpl(const QString &path, QObject *parent)
    : DiskUseInfoMonitor(path, parent)
{
    DiskUseInfoWorker::forPath(this->path())->attach(this);
}

void DiskUseInfoMonitorImpl::onDiskUseInfoChanged(const DiskUseInfo &diskUseInfo)
{
    // Stored before the signal, so slots of changed() read the new values.
    m_diskUseInfo = diskUseInfo;
    emit changed();
}

} // namespace system_info_kit_impl
