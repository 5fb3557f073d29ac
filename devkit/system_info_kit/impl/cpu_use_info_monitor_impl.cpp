/*
 * Attaches each new monitor to the shared worker, then stores and announces the samples it sends.
 */
#include "system_info_kit/impl/cpu_use_info_monitor_impl.h"

#include "system_info_kit/impl/cpu_use_info_worker.h"

namespace system_info_kit_impl {

CpuUseInfoMonitorImpl::CpuUseInfoMonitorImpl(QObject *parent)
    : CpuUseInfoMonitor(parent)
{
    CpuUseInfoWorker::instance()->attach(this);
}

void CpuUseInfoMonitorImpl::onCpuUseInfoChanged(const CpuUseInfo &cpuUseInfo)
{
    // Stored first, so that slots of changed() read the new sample.
    m_cpuUseInfo = cpuUseInfo;
    emit changed();
}

} // namespace system_info_kit_impl
