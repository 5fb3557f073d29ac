/*
 * Turns a crash text into a full report with system details, has it recorded and shows it in a
 * modal dialog on the GUI thread. A crash on that thread is handled in place, while a worker
 * queues the work there and blocks until the dialog is closed. If the GUI thread does not take the
 * report in time, or there is no application object, the report is recorded on the calling thread
 * without a dialog. Worker and GUI thread settle who handles it through a small shared state under
 * a mutex.
 */
#include "error_report/crash_report_dialog.h"

#include "application_config_core/application_config.h"
#include "application_logger/application_logger.h"
#include "error_report/impl/crash_report_dialog_impl.h"
#include "execution_monitor/core_crash_reporter.h"
#include "execution_monitor/execution_monitor.h"
#include "system_info_kit/cpu_info.h"
#include "system_info_kit/memory_use_info.h"
#include "system_info_kit/os_info.h"
#include "vudov_core/distribution_channel.h"
#include "vudov_core/xml_content.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>

namespace {

constexpr int RecentLogMaxBytes = 1048576;

// Atomic, because the setter and a reporting worker may run on different threads.
std::atomic<int> g_handOverTimeoutMs {CrashReportDialog::HandOverTimeoutMs};

// Whole mebibytes, rounded down: 1572864 bytes, which is 1.5 MiB, gives "1".
QString megabytes(qint64 bytes)
{
    return QString::number(bytes / 1024 / 1024);
}

QString fullReport(const QString &crashText)
{
    error_report_impl::ReportTextBuilder builder;
    builder.append(crashText);
    builder.endSection();
    builder.append(CrashReportDialog::systemInfoText());
    return builder.text;
}

// On the GUI thread.
void showReport(const QString &crashText)
{
    // Built once, so the recorded report and the one on screen are the same text.
    const QString report = fullReport(crashText);
    CoreCrashReporter::onCrashReport(report);
    // Recorded: from here on the process waits for the user, however long.
    ExecutionMonitor::cancelCrashWatchdog();
    auto *dialog = new error_report_impl::CrashReportDialogImpl(report, nullptr);
    // Runs a nested event loop until the dialog closes, so a report queued by another worker can
    // be taken meanwhile.
    dialog->exec();
}

// A worker's report between the two threads: the GUI thread takes it, or
// the worker gives up waiting and records it itself; never both.
struct HandOver {
    // Moves from Pending to Taken to Done, or from Pending to Abandoned, and changes only under
    // the mutex. Whoever leaves Pending first owns the report.
    enum State { Pending, Taken, Abandoned, Done };

    QMutex mutex;
    QWaitCondition changed;
    State state = Pending;
};

} // namespace

CrashReportDialog::CrashReportDialog(QWidget *parent)
    : QDialog(parent)
{
}

void CrashReportDialog::setHandOverTimeoutMs(int timeoutMs)
{
    // A worker reads the value once as its wait begins, so a change does not affect a wait already
    // under way.
    g_handOverTimeoutMs = timeoutMs;
}

void CrashReportDialog::onCrashReport(const QString &crashText)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (application == nullptr) {
        CoreCrashReporter::onCrashReport(fullReport(crashText));
        return;
    }
    // Queueing from the GUI thread itself would make it wait for an event that only it can
    // process.
    if (QThread::currentThread() == application->thread()) {
        showReport(crashText);
        return;
    }

    // Shared, because a worker that gave up returns while the queued call may still be in the
    // event queue and will look at the state later.
    auto handOver = std::make_shared<HandOver>();
    QMetaObject::invokeMethod(
        application,
        [handOver, crashText] {
            {
                // Locked only for the change of state. Held during the dialog, the mutex would
                // keep the worker's timed wait from returning.
                QMutexLocker locker(&handOver->mutex);
                // The worker gave up and records the report itself.
                if (handOver->state != HandOver::Pending)
                    return;
                handOver->state = HandOver::Taken;
                handOver->changed.wakeAll();
            }
            showReport(crashText);
            QMutexLocker locker(&handOver->mutex);
            handOver->state = HandOver::Done;
            handOver->changed.wakeAll();
        },
        Qt::QueuedConnection);

    QMutexLocker locker(&handOver->mutex);
    // The GUI thread may have taken the report before this lock was gained, and that wake-up would
    // be lost, so the state is tested before waiting. The timeout covers only the taking, not the
    // time the dialog stays open.
    if (handOver->state == HandOver::Pending)
        handOver->changed.wait(&handOver->mutex, QDeadlineTimer(g_handOverTimeoutMs.load()));
    // The state decides, not the result of the wait: a report taken just as the time ran out still
    // counts as taken.
    if (handOver->state == HandOver::Pending) {
        // The GUI thread is not running its loop: nobody will see a dialog.
        handOver->state = HandOver::Abandoned;
        // Unlocked before recording, so that a GUI thread that comes late can see Abandoned at
        // once instead of blocking.
        locker.unlock();
        CoreCrashReporter::onCrashReport(fullReport(crashText));
        return;
    }
    // No timeout here, as the user may read for long. The loop is needed because a wake-up may be
    // the one for Taken, or come without a cause.
    while (handOver->state != HandOver::Done)
        handOver->changed.wait(&handOver->mutex);
}

QString CrashReportDialog::systemInfoText()
{
    const OsInfo osInfo = OsInfo::current();
    const CpuInfo cpuInfo = CpuInfo::current();
    const MemoryUseInfo memoryUseInfo = MemoryUseInfo::current();
    return systemInfoText(osInfo, cpuInfo, memoryUseInfo);
}

QString CrashReportDialog::systemInfoText(const OsInfo &osInfo, const CpuInfo &cpuInfo,
                                          const MemoryUseInfo &memoryUseInfo)
{
    error_report_impl::ReportTextBuilder builder;

    builder.beginSection(QStringLiteral("Application Info"));
    builder.addValue(QStringLiteral("Application Name"), QCoreApplication::applicationName());
    builder.addValue(QStringLiteral("Application Version"), QCoreApplication::applicationVersion());
    builder.addValue(QStringLiteral("Distribution Channel"), DistributionChannel::channelName());
    builder.endSection();

    builder.beginSection(QStringLiteral("Process Info"));
    builder.addValue(QStringLiteral("Process Use RAM (MB)"), megabytes(memoryUseInfo.ramUsedByCurrentProcessInBytes()));
    builder.addValue(QStringLiteral("Process Binary Translated"),
                     cpuInfo.processBinaryTranslated() ? QStringLiteral("true") : QStringLiteral("false"));
    builder.endSection();

    builder.beginSection(QStringLiteral("Hardware Info"));
    builder.addValue(QStringLiteral("CPU Name"), cpuInfo.name());
    builder.addValue(QStringLiteral("System Total RAM (MB)"), megabytes(memoryUseInfo.totalRamInBytes()));
    builder.addValue(QStringLiteral("System Free RAM (MB)"), megabytes(memoryUseInfo.freeRamInBytes()));
    builder.endSection();

    builder.beginSection(QStringLiteral("OS Info"));
    builder.addValue(QStringLiteral("OS Name"), osInfo.name());
    builder.addValue(QStringLiteral("OS Processes"), osInfo.processes().join(QStringLiteral("\r\n")));
    builder.endSection();

    builder.beginSection(QStringLiteral("Active Profiles"));
    // Without a global configuration the section keeps its title and has no entries.
    if (ApplicationConfig *config = ApplicationConfig::global()) {
        const QList<Profile *> profiles = config->activeProfiles();
        for (const Profile *profile : profiles) {
            builder.addValue(QStringLiteral("----------Profile Name"), profile->name());
            // A new buffer for each profile, so that an entry holds the XML of that profile alone.
            XmlContent xml;
            profile->writeXml(&xml);
            builder.addValue(QString(), xml.m_content);
        }
    }
    builder.endSection();

    builder.beginSection(QStringLiteral("Logs"));
    // Asks for at most 1 MiB of recent log text, which bounds the part of the report that could
    // grow longest.
    builder.addValue(QString(), ApplicationLogger::global()->recentLogText(RecentLogMaxBytes));
    builder.endSection();

    return builder.text;
}
