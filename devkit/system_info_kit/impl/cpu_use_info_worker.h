#pragma once

#include "system_info_kit/cpu_use_info.h"
#include "system_info_kit/impl/proc_readings.h"
#include "system_info_kit/impl/sampling_thread.h"

#include <QElapsedTimer>

namespace system_info_kit_impl {

class CpuUseInfoMonitorImpl;

// The counters of one sample, kept as the previous values of the next.
struct CpuCounters {
    SystemCpuTimes system;
    TaskCpuTimes process;
    TaskCpuTimes mainThread;
};

// The one processor sampler of the process; runs while a monitor listens.
class CpuUseInfoWorker : public SamplingThread {
    Q_OBJECT

public:
    ~CpuUseInfoWorker() override;

    static CpuUseInfoWorker *instance();

    void attach(CpuUseInfoMonitorImpl *monitor);
    // Starts the thread when a monitor listens, stops it when none does.
    Q_INVOKABLE void updateRunningState();

    // One sample against the previous counters; the null sample when a
    // reading fails (the previous counters then stay as they were).
    CpuUseInfo sampleCpuUseInfo();

    // A failing reading is logged at most once per this interval, with the
    // count of those left out: without free descriptors it fails every
    // sample.
    static constexpr qint64 DefaultFailureLogIntervalMs = 60000;
    void setFailureLogIntervalMs(qint64 intervalMs) { m_failureLogIntervalMs = intervalMs; }

    // The percentages of the time between two sets of counters.
    static CpuUseInfo cpuUseInfoBetween(const CpuCounters &previous, const CpuCounters &current);

signals:
    // On the main thread, to the monitors.
    void cpuUseInfoChanged(const CpuUseInfo &cpuUseInfo);
    // From the sampling thread; passed on as cpuUseInfoChanged.
    void cpuUseInfoSampled(const CpuUseInfo &cpuUseInfo);

protected:
    void sampleAndEmit() override;

private:
    CpuUseInfoWorker();
    // Logs the failure line unless one was logged within the interval.
    void logFailure(const char *line);

    CpuCounters m_previous;
    bool m_mainThreadLookedUp = false;
    QString m_mainThreadStatPath;
    qint64 m_failureLogIntervalMs = DefaultFailureLogIntervalMs;
    QElapsedTimer m_failureLogged;
    qint64 m_unloggedFailureCount = 0;
};

} // namespace system_info_kit_impl
