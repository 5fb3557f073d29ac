/*
 * Creates the concrete monitor behind the abstract interface.
 */
#include "system_info_kit/cpu_use_info_monitor.h"

#include "system_info_kit/impl/cpu_use_info_monitor_impl.h"

CpuUseInfoMonitor::CpuUseInfoMonitor(QObject *parent)
    : QObject(parent)
{
}

// Without a parent, the caller must delete the monitor.
CpuUseInfoMonitor *CpuUseInfoMonitor::create(QObject *parent)
{
    return new system_info_kit_impl::CpuUseInfoMonitorImpl(parent);
}
