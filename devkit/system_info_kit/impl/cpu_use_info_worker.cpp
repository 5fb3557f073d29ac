#include "system_info_kit/impl/cpu_use_info_worker.h"

#include "system_info_kit/impl/cpu_use_info_monitor_impl.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QtGlobal>

#include <unistd.h>

namespace system_info_kit_impl {

CpuUseInfoWorker::CpuUseInfoWorker()
{
    // Monitors connect and go on the main thread while this thread samples:
    // they listen to a signal emitted there, as an emission from the sampling
    // thread would read their connections while they change.
    connect(this, &CpuUseInfoWorker::cpuUseInfoSampled, this, &CpuUseInfoWorker::cpuUseInfoChanged,
            Qt::QueuedConnection);
    // Monitors that go after the event loop has ended leave the thread
    // running; it ends with the application object, while the per-thread
    // statics that its execution monitor uses are still there.
    qAddPostRoutine([] {
        CpuUseInfoWorker *worker = CpuUseInfoWorker::instance();
        if (worker->isRunning())
            worker->stop();
    });
}

CpuUseInfoWorker::~CpuUseInfoWorker()
{
    if (isRunning())
        stop();
}

CpuUseInfoWorker *CpuUseInfoWorker::instance()
{
    static CpuUseInfoWorker worker;
    return &worker;
}

void CpuUseInfoWorker::attach(CpuUseInfoMonitorImpl *monitor)
{
    qRegisterMetaType<CpuUseInfo>("CpuUseInfo");
    connect(this, &CpuUseInfoWorker::cpuUseInfoChanged, monitor, &CpuUseInfoMonitorImpl::onCpuUseInfoChanged);
    // Checked after the monitor's connections are gone.
    connect(monitor, &QObject::destroyed, this,
            [this] { QMetaObject::invokeMethod(this, "updateRunningState", Qt::QueuedConnection); });
    updateRunningState();
}

void CpuUseInfoWorker::updateRunningState()
{
    if (receivers(SIGNAL(cpuUseInfoChanged(CpuUseInfo))) > 0) {
        if (!isRunning())
            start(QThread::LowestPriority);
    } else if (isRunning()) {
        stop();
    }
}

void CpuUseInfoWorker::sampleAndEmit()
{
    emit cpuUseInfoSampled(sampleCpuUseInfo());
}

CpuUseInfo CpuUseInfoWorker::sampleCpuUseInfo()
{
    const qint64 ticksPerSecond = clockTicksPerSecond();
    if (!m_mainThreadLookedUp) {
        m_mainThreadLookedUp = true;
        // The thread whose id is the process id is the one that started it.
        const QString taskPath = QStringLiteral("/proc/self/task/%1").arg(getpid());
        if (QFileInfo(taskPath).isDir())
            m_mainThreadStatPath = taskPath + QStringLiteral("/stat");
        else
            qCritical() << "Error on CreateToolhelp32Snapshot call";
    }
    CpuCounters current;
    if (!parseSystemTimes(readProcFile(QStringLiteral("/proc/stat")), ticksPerSecond, &current.system)) {
        logFailure("Error on GetSystemTimes call");
        return CpuUseInfo();
    }
    if (!parseTaskTimes(readProcFile(QStringLiteral("/proc/self/stat")), ticksPerSecond, &current.process)) {
        logFailure("Error on GetProcessTimes call");
        return CpuUseInfo();
    }
    if (m_mainThreadStatPath.isEmpty()
        || !parseTaskTimes(readProcFile(m_mainThreadStatPath), ticksPerSecond, &current.mainThread)) {
        logFailure("Error on GetThreadTimes call");
        return CpuUseInfo();
    }
    const CpuUseInfo info = cpuUseInfoBetween(m_previous, current);
    m_previous = current;
    return info;
}

void CpuUseInfoWorker::logFailure(const char *line)
{
    if (m_failureLogged.isValid() && !m_failureLogged.hasExpired(m_failureLogIntervalMs)) {
        ++m_unloggedFailureCount;
        return;
    }
    m_failureLogged.start();
    qCritical() << line;
    if (m_unloggedFailureCount > 0)
        qCritical().noquote()
            << QStringLiteral("%1 more failed CPU samples since the last such line").arg(m_unloggedFailureCount);
    m_unloggedFailureCount = 0;
}

CpuUseInfo CpuUseInfoWorker::cpuUseInfoBetween(const CpuCounters &previous, const CpuCounters &current)
{
    const double idle = double(current.system.idle - previous.system.idle);
    const double systemTotal =
        double(current.system.kernel - previous.system.kernel) + double(current.system.user - previous.system.user);
    const double processTotal =
        double(current.process.kernel - previous.process.kernel) + double(current.process.user - previous.process.user);
    const double threadTotal = double(current.mainThread.kernel - previous.mainThread.kernel)
                               + double(current.mainThread.user - previous.mainThread.user);
    // The counters are read one after another and tick apart, so a share can
    // come out a little above 100 or with a zero divisor: keep it in range.
    const double total = systemTotal > 0 ? (1.0 - idle / systemTotal) * 100.0 : 0.0;
    const double process = (processTotal > 0 && systemTotal > 0) ? processTotal / systemTotal * 100.0 : 0.0;
    const double thread = (threadTotal > 0 && processTotal > 0) ? threadTotal / processTotal * 100.0 : 0.0;
    return CpuUseInfo(qBound(0.0, total, 100.0), qBound(0.0, process, 100.0), qBound(0.0, thread, 100.0));
}

} // namespace system_info_kit_impl
