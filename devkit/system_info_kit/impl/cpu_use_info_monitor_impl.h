/*
 * Declares the monitor that keeps its own copy of the latest sample.
 */
#pragma once

#include "system_info_kit/cpu_use_info_monitor.h"

namespace system_info_kit_impl {

class CpuUseInfoMonitorImpl : public CpuUseInfoMonitor {
    Q_OBJECT

public:
    explicit CpuUseInfoMonitorImpl(QObject *parent);

    const CpuUseInfo &cpuUseInfo() const override { return m_cpuUseInfo; }

public slots:
    // Public because the worker names it when connecting its signal.
    void onCpuUseInfoChanged(const CpuUseInfo &cpuUseInfo);

private:
    // Becomes a default record again when a sample fails.
    CpuUseInfo m_cpuUseInfo;
};

} // namespace system_info_kit_impl
