// One disk sample of a folder of 100,000 files (the full recursive walk that
// the disk monitor repeats every second), and the other readings.
#include "system_info_kit/disk_use_info_monitor.h"
#include "system_info_kit/impl/cpu_use_info_worker.h"
#include "system_info_kit/impl/disk_use_info_worker.h"
#include "system_info_kit/memory_use_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <memory>

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;

// File sizes cycle through 0 to 63 bytes. A folder of 1000 files holds 15 full cycles of 2016
// bytes and a rest of 780, thus 31,020 bytes, and the whole tree 3,102,000.
class FileTree {
public:
    FileTree()
    {
        for (int d = 0; d < kFolders; ++d) {
            const QString folder = m_dir.filePath(QString("folder%1").arg(d));
            QDir().mkpath(folder);
            for (int f = 0; f < kFilesPerFolder; ++f) {
                QFile file(folder + QString("/file%1.bin").arg(f));
                if (file.open(QIODevice::WriteOnly))
                    file.write(QByteArray(f % 64, 'x'));
                // Counted even if the file could not be opened, so an incomplete tree shows up as
                // a wrong sum in the benchmark.
                m_bytes += f % 64;
            }
        }
    }
    QString path() const { return m_dir.path(); }
    qint64 bytes() const { return m_bytes; }

private:
    QTemporaryDir m_dir;
    qint64 m_bytes = 0;
};

// Built on first use and shared by both disk benchmarks, outside their timed loops.
FileTree &fileTree()
{
    static FileTree tree;
    return tree;
}

void BM_DiskSampleOf100000Files(benchmark::State &state)
{
    FileTree &tree = fileTree();
    system_info_kit_impl::DiskUseInfoWorker worker(tree.path(), nullptr);
    for (auto _ : state) {
        const DiskUseInfo info = worker.sampleDiskUseInfo();
        if (info.usedDiskSpaceInBytes() != tree.bytes()) {
            state.SkipWithError("wrong used space");
            // SkipWithError does not leave the loop by itself.
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}
BENCHMARK(BM_DiskSampleOf100000Files)->Unit(benchmark::kMillisecond);

// From creating the monitor to its first sample: thread start plus one walk.
void BM_DiskMonitorFirstSampleOf100000Files(benchmark::State &state)
{
    FileTree &tree = fileTree();
    for (auto _ : state) {
        std::unique_ptr<DiskUseInfoMonitor> monitor(DiskUseInfoMonitor::create(tree.path()));
        QEventLoop loop;
        QObject::connect(monitor.get(), &DiskUseInfoMonitor::changed, &loop, &QEventLoop::quit);
        loop.exec();
        // Taking the monitor down is not part of the measurement. Deferred deletions are sent
        // explicitly because processEvents can leave them waiting, and they would then pile up or
        // run inside a later timed part.
        state.PauseTiming();
        monitor.reset();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
// The walk runs on another thread, so this thread's CPU time would miss it; wall time does not.
BENCHMARK(BM_DiskMonitorFirstSampleOf100000Files)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CpuSample(benchmark::State &state)
{
    system_info_kit_impl::CpuUseInfoWorker *worker = system_info_kit_impl::CpuUseInfoWorker::instance();
    for (auto _ : state)
        benchmark::DoNotOptimize(worker->sampleCpuUseInfo());
}
BENCHMARK(BM_CpuSample);

void BM_MemoryUseInfoCurrent(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(MemoryUseInfo::current());
}
BENCHMARK(BM_MemoryUseInfoCurrent);

} // namespace

int main(int argc, char **argv)
{
    // The monitor benchmark's event loop and posted events need an application object.
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
