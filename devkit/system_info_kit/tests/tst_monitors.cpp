/*
 * Checks the CPU, disk and memory readings against the live system, with real worker threads and a
 * real temporary folder. A monitor made by create() gets its samples from a worker, which CPU
 * monitors share among themselves and disk monitors share per path; the tests wait for changed()
 * and then read the value the monitor holds. The event loop takes part in this, so a worker that
 * lost its last monitor stops only once events are processed. The sampling interval and the CPU
 * worker outlive a single test, so settings changed on them are put back.
 */
#include "system_info_kit/cpu_use_info_monitor.h"
#include "system_info_kit/disk_use_info_monitor.h"
#include "system_info_kit/impl/cpu_use_info_worker.h"
#include "system_info_kit/impl/disk_use_info_worker.h"
#include "system_info_kit/memory_use_info.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace system_info_kit_impl;

namespace {

// Short enough that a 10,000 ms wait covers about 200 intervals, so a timeout means missing
// samples and not a slow machine.
constexpr int kTestSampleIntervalMs = 50;

// Replaces an existing file. The size 0 gives an empty file and still returns true, since write()
// then returns 0.
bool writeFile(const QString &path, int size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'x')) == size;
}

// Sees just the workers parented directly to the application object. A stopped worker that waits
// for its deletion is expected to have left this list already.
QList<DiskUseInfoWorker *> diskWorkers()
{
    return QCoreApplication::instance()->findChildren<DiskUseInfoWorker *>(QString(), Qt::FindDirectChildrenOnly);
}

// The sample that the monitor holds after its next change.
DiskUseInfo nextSample(DiskUseInfoMonitor *monitor)
{
    QSignalSpy changed(monitor, &DiskUseInfoMonitor::changed);
    // A timeout gives a null value, so the callers' isNull() checks fail for a missing sample as
    // well as for a failed one.
    if (!changed.wait(10000))
        return DiskUseInfo();
    return monitor->diskUseInfo();
}

// Takes every descriptor below a lowered soft limit for its lifetime, so that
// opening a file fails as it does when a server runs out of descriptors.
class DescriptorsExhausted {
public:
    DescriptorsExhausted()
    {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        // Just the soft limit is lowered. The hard limit stays as it was, which lets the
        // destructor raise the soft one again.
        struct rlimit lowered = m_saved;
        // The minimum keeps a soft limit that is already below 512, and the cap keeps the number
        // of opens small.
        lowered.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, 512);
        setrlimit(RLIMIT_NOFILE, &lowered);
        // Ends at the first failed open, when no descriptor below the limit is free.
        for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY))
            m_taken.append(fd);
    }
    ~DescriptorsExhausted()
    {
        for (int fd : m_taken)
            ::close(fd);
        setrlimit(RLIMIT_NOFILE, &m_saved);
    }

private:
    struct rlimit m_saved;
    QVector<int> m_taken;
};

} // namespace

class MonitorsTest : public QObject {
    Q_OBJECT

private:
    // Shared by all tests of the class, so each test works under a name of its own.
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A static setting, made before the first test creates a monitor.
        SamplingThread::setSampleIntervalMs(kTestSampleIntervalMs);
    }

    void cleanupTestCase() { SamplingThread::setSampleIntervalMs(SamplingThread::kDefaultSampleIntervalMs); }

    // The workers of a test's monitors are gone before the next test.
    void cleanup() { QTRY_COMPARE(diskWorkers().size(), 0); }

    void memoryReading()
    {
        const MemoryUseInfo info = MemoryUseInfo::current();
        QVERIFY(!info.isNull());
        QVERIFY(info.totalRamInBytes() > 0);
        // The readings change from run to run, so they are checked against each other and not
        // against fixed figures.
        QVERIFY(info.freeRamInBytes() > 0 && info.freeRamInBytes() <= info.totalRamInBytes());
        QVERIFY(info.ramUsedByCurrentProcessInBytes() > 0);
        QVERIFY(info.ramUsedByCurrentProcessInBytes() < info.totalRamInBytes());
        QVERIFY(info.toString().startsWith("MemoryUseInfo[m_totalRamInBytes="));
        QCOMPARE(MemoryUseInfo().toString(), QString("MemoryUseInfo[Null]"));
    }

    void cpuMonitorsShareOneThread()
    {
        CpuUseInfoWorker *worker = CpuUseInfoWorker::instance();
        test_support::LogCapture capture;
        std::unique_ptr<CpuUseInfoMonitor> first(CpuUseInfoMonitor::create());
        // No events were processed since create(), so the monitor still holds its initial null
        // value.
        QVERIFY(first->cpuUseInfo().isNull());
        QVERIFY(worker->isRunning());
        std::unique_ptr<CpuUseInfoMonitor> second(CpuUseInfoMonitor::create());
        QSignalSpy changed(second.get(), &CpuUseInfoMonitor::changed);
        // Waits on the second monitor alone; the loop below reads both, which shows that the one
        // worker feeds the first as well.
        QTRY_VERIFY_WITH_TIMEOUT(changed.size() >= 3, 10000);
        // The pointers lead into the monitors, so they are used before either monitor is reset.
        for (const CpuUseInfo *info : {&first->cpuUseInfo(), &second->cpuUseInfo()}) {
            QVERIFY(!info->isNull());
            QVERIFY(info->totalCpuUsageInPercents() >= 0 && info->totalCpuUsageInPercents() <= 100);
            QVERIFY(info->cpuUsageByCurrentProcessInPercents() >= 0
                    && info->cpuUsageByCurrentProcessInPercents() <= 100);
            QVERIFY(info->cpuUsageByMainThreadInPercents() >= 0 && info->cpuUsageByMainThreadInPercents() <= 100);
        }
        first.reset();
        // Gives a stop check the chance to run; the second monitor must keep the worker going.
        QCoreApplication::processEvents();
        QVERIFY(worker->isRunning());
        second.reset();
        // Stopped by the check that follows the destruction.
        QVERIFY(worker->isRunning());
        // Runs that check. The next line does not retry, so the thread has to be finished by the
        // time processEvents() returns.
        QCoreApplication::processEvents();
        QVERIFY(worker->isFinished());
        // The worker stays for the next monitor.
        std::unique_ptr<CpuUseInfoMonitor> third(CpuUseInfoMonitor::create());
        QVERIFY(worker->isRunning());
        QSignalSpy thirdChanged(third.get(), &CpuUseInfoMonitor::changed);
        QVERIFY(thirdChanged.wait(10000));
        third.reset();
        QCoreApplication::processEvents();
        QVERIFY(worker->isFinished());
        // The capture spans two full rounds of starting and stopping. anyContains() also looks at
        // file and function names, not just at the message.
        QVERIFY(!capture.anyContains("Terminating"));
        QVERIFY(!capture.anyContains("Error on"));
    }

    // Without free descriptors every sample fails: one line per interval,
    // then the count of those left out.
    void failedSamplesAreLoggedOncePerInterval()
    {
        // The sanitizers' runtime opens files of its own while it checks a
        // call, and without descriptors it reports those calls as faults.
        if (qEnvironmentVariableIsSet("TOLVAR_SANITIZER_BUILD"))
            QSKIP("needs a run without the sanitizers' runtime");
        // The samples are taken by direct calls on the test's thread, so no monitor is needed and
        // the number of failures is exact.
        CpuUseInfoWorker *worker = CpuUseInfoWorker::instance();
        test_support::LogCapture log;
        {
            // The inner scope gives the descriptors back before the log is examined, also when a
            // check inside it returns early.
            DescriptorsExhausted exhausted;
            for (int i = 0; i < 5; ++i)
                QVERIFY(worker->sampleCpuUseInfo().isNull());
        }
        QCOMPARE(log.matching(QStringLiteral("Error on GetSystemTimes call")).size(), 1);
        // With an interval of 0 the next failure is logged at once, together with the count of
        // those held back.
        worker->setFailureLogIntervalMs(0);
        {
            DescriptorsExhausted exhausted;
            QVERIFY(worker->sampleCpuUseInfo().isNull());
        }
        // The worker is the shared instance, so later users need the default interval again.
        worker->setFailureLogIntervalMs(CpuUseInfoWorker::DefaultFailureLogIntervalMs);
        QCOMPARE(log.matching(QStringLiteral("Error on GetSystemTimes call")).size(), 2);
        // Five failures gave one line and left four out; the sixth failure reports those four.
        QCOMPARE(log.matching(QStringLiteral("4 more failed CPU samples since the last such line")).size(), 1);
    }

    void folderCountsRegularFilesOfAllSubfolders()
    {
        const QString root = m_dir.filePath("tree");
        QDir dir;
        QVERIFY(dir.mkpath(root + "/a/b/c"));
        QVERIFY(dir.mkpath(root + "/empty"));
        QVERIFY(dir.mkpath(root + "/.hidden"));
        QVERIFY(writeFile(root + "/one.bin", 1000));
        QVERIFY(writeFile(root + "/a/two.bin", 20000));
        QVERIFY(writeFile(root + "/a/b/c/three.bin", 300));
        QVERIFY(writeFile(root + "/a/b/empty.bin", 0));
        // Not counted: hidden files, files in hidden folders, symbolic links.
        QVERIFY(writeFile(root + "/.dotfile", 4096));
        QVERIFY(writeFile(root + "/.hidden/inside.bin", 4096));
        // Following the link would count the 20000 bytes of two.bin a second time.
        QVERIFY(QFile::link(root + "/a/two.bin", root + "/link.bin"));

        std::unique_ptr<DiskUseInfoMonitor> monitor(DiskUseInfoMonitor::create(root));
        const DiskUseInfo info = nextSample(monitor.get());
        QVERIFY(!info.isNull());
        QCOMPARE(info.path(), root);
        // 1000 + 20000 + 300 + 0 = 21300. Each hidden file would add 4096 and the link 20000, so a
        // wrong total tells which rule broke.
        QCOMPARE(info.usedDiskSpaceInBytes(), qint64(21300));
        QVERIFY(info.totalDiskSpaceInBytes() > 0);
        QVERIFY(info.freeDiskSpaceInBytes() > 0 && info.freeDiskSpaceInBytes() <= info.totalDiskSpaceInBytes());

        // Sampled afresh every time.
        QVERIFY(writeFile(root + "/a/b/four.bin", 4));
        // 21300 + 4 = 21304, from the same monitor, with no new create().
        QTRY_COMPARE_WITH_TIMEOUT(monitor->diskUseInfo().usedDiskSpaceInBytes(), qint64(21304), 10000);

        std::unique_ptr<DiskUseInfoMonitor> empty(DiskUseInfoMonitor::create(root + "/empty"));
        const DiskUseInfo emptyInfo = nextSample(empty.get());
        QVERIFY(!emptyInfo.isNull());
        // Zero bytes in a value that is not null: an empty folder differs from a failed sample.
        QCOMPARE(emptyInfo.usedDiskSpaceInBytes(), qint64(0));

        // A path may also name a regular file; the used space is then that file's size.
        std::unique_ptr<DiskUseInfoMonitor> file(DiskUseInfoMonitor::create(root + "/a/two.bin"));
        const DiskUseInfo fileInfo = nextSample(file.get());
        QVERIFY(!fileInfo.isNull());
        QCOMPARE(fileInfo.usedDiskSpaceInBytes(), qint64(20000));
        // The file lies on the same file system as the folder, so the totals agree.
        QCOMPARE(fileInfo.totalDiskSpaceInBytes(), info.totalDiskSpaceInBytes());
    }

    void missingPathGivesNullSamples()
    {
        const QString path = m_dir.filePath("not-yet");
        std::unique_ptr<DiskUseInfoMonitor> monitor(DiskUseInfoMonitor::create(path));
        QSignalSpy changed(monitor.get(), &DiskUseInfoMonitor::changed);
        // Two changes while the path is missing show that changed() is emitted for a repeated null
        // sample too.
        QTRY_VERIFY_WITH_TIMEOUT(changed.size() >= 2, 10000);
        QVERIFY(monitor->diskUseInfo().isNull());
        QCOMPARE(monitor->diskUseInfo().toString(), QString("DiskUseInfo[Null]"));
        // Once the path exists the samples follow it.
        QVERIFY(writeFile(path, 77));
        // A sample may fall between the file's creation and its write.
        QTRY_COMPARE_WITH_TIMEOUT(monitor->diskUseInfo().usedDiskSpaceInBytes(), qint64(77), 10000);
    }

    void monitorsOfOnePathShareOneWorker()
    {
        const QString path = m_dir.filePath("shared");
        QVERIFY(QDir().mkpath(path));
        // The counts below rely on a start with no workers, which cleanup() waits for after each
        // test.
        QCOMPARE(diskWorkers().size(), 0);
        test_support::LogCapture capture;
        std::unique_ptr<DiskUseInfoMonitor> first(DiskUseInfoMonitor::create(path));
        std::unique_ptr<DiskUseInfoMonitor> second(DiskUseInfoMonitor::create(QDir::fromNativeSeparators(path)));
        std::unique_ptr<DiskUseInfoMonitor> other(DiskUseInfoMonitor::create(m_dir.path()));
        // Three monitors but two paths, hence two workers.
        QCOMPARE(diskWorkers().size(), 2);
        // QPointer turns null when the worker is deleted, which is how the deletion is observed
        // further down.
        QPointer<DiskUseInfoWorker> worker = DiskUseInfoWorker::forPath(path);
        QVERIFY(worker->isRunning());
        QVERIFY(!nextSample(second.get()).isNull());

        first.reset();
        QCoreApplication::processEvents();
        QVERIFY(worker->isRunning());
        second.reset();
        QCoreApplication::processEvents();
        // Stopped and out of sight; deleted by the deferred deletion.
        QVERIFY(worker && worker->isFinished());
        // Just the worker of the other path is left in the list, although the stopped one still
        // exists.
        QCOMPARE(diskWorkers().size(), 1);

        // A monitor of the same path made before that deletion gets a worker
        // of its own that runs, not the dying one.
        std::unique_ptr<DiskUseInfoMonitor> again(DiskUseInfoMonitor::create(path));
        // The other path's worker and the new one; the stopped worker is not counted.
        QCOMPARE(diskWorkers().size(), 2);
        QVERIFY(DiskUseInfoWorker::forPath(path) != worker);
        // The processEvents() calls above do not deliver deferred deletions posted at this loop
        // level, so they are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(worker.isNull());
        QVERIFY(!nextSample(again.get()).isNull());

        again.reset();
        other.reset();
        QTRY_COMPARE(diskWorkers().size(), 0);
        QVERIFY(!capture.anyContains("Terminating"));
    }
};

// The moc output is included after the class because Q_OBJECT stands in a .cpp file and the
// generated code needs the full definition.
TOLVAR_TEST_CLASS(MonitorsTest)
#include "tst_monitors.moc"
