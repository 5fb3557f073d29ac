/*
 * Runs the loop shared by the samplers: a subclass supplies sampleAndEmit, and this class paces it
 * and ends it. The interval is one value for the process, while the mutex and condition belong to
 * each thread. stop() is called from another thread, since it waits for this one to finish.
 */
#include "system_info_kit/impl/sampling_thread.h"

#include "execution_monitor/execution_monitor.h"

#include <QDebug>

#include <atomic>
#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace system_info_kit_impl {

namespace {
// Atomic because it can be set while sampling threads read it; a pause already begun keeps its old
// length.
std::atomic<int> g_sampleIntervalMs {SamplingThread::kDefaultSampleIntervalMs};
}

SamplingThread::SamplingThread(QObject *parent)
    : QThread(parent)
{
}

void SamplingThread::setSampleIntervalMs(int intervalMs)
{
    g_sampleIntervalMs = intervalMs;
}

int SamplingThread::sampleIntervalMs()
{
    return g_sampleIntervalMs;
}

void SamplingThread::stop()
{
    requestInterruption();
    {
        // The request is made before the lock is taken, so the sampler either sees it in its
        // predicate or is already waiting when notified; without the lock the wake-up could fall
        // between the two.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wakeUp.notify_all();
    }
    if (!wait(kStopTimeoutMs)) {
        qCritical() << "Can't normally exit thread. Terminating...";
        terminate();
        wait(kTerminatedWaitMs);
    }
}

void SamplingThread::run()
{
    ExecutionMonitor::execute([this] {
        // Thread priorities of Qt do nothing under the default Linux
        // scheduler; the thread's nice value does.
        setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);
        while (!isInterruptionRequested()) {
            sampleAndEmit();
            waitForNextSample();
        }
    });
}

void SamplingThread::waitForNextSample()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wakeUp.wait_for(lock, std::chrono::milliseconds(sampleIntervalMs()),
                      [this] { return isInterruptionRequested(); });
}

} // namespace system_info_kit_impl
