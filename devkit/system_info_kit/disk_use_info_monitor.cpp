/*
 * Creates the concrete monitor for a path and keeps the path for display.
 */
#include "system_info_kit/disk_use_info_monitor.h"

#include "system_info_kit/impl/disk_use_info_monitor_impl.h"

#include <QDir>

DiskUseInfoMonitor::DiskUseInfoMonitor(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(QDir::toNativeSeparators(path))
{
}

DiskUseInfoMonitor *DiskUseInfoMonitor::create(const QString &path, QObject *parent)
{
    // The implementation receives the path as given, before the base class converts its
    // separators.
    return new system_info_kit_impl::DiskUseInfoMonitorImpl(path, parent);
}
