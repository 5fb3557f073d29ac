// Hashing a 1 GiB file through the calculator (1 MiB steps on the shared
// hashing thread, the file reopened for every step) against one plain
// QCryptographicHash pass over the same file.
#include "vudov_core/file_hash_calculator.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <chrono>
#include <functional>
#include <memory>

namespace {

constexpr qint64 kFileSize = qint64(1) << 30;

// A generated file: 1 MiB of varying bytes repeated, so reads hit real data
// in the page cache rather than the holes of a sparse file.
class LargeFile {
public:
    LargeFile()
    {
        m_path = m_dir.filePath("large.bin");
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        quint32 x = 1;
        for (char &c : block) {
            x = x * 1664525u + 1013904223u;
            c = char(x >> 24);
        }
        for (qint64 written = 0; written < kFileSize; written += block.size())
            file.write(block);
    }
    const QString &path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

LargeFile &largeFile()
{
    static LargeFile file;
    return file;
}

QByteArray plainHash(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return hash.result();
}

double secondsOf(const std::function<void()> &run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PlainQCryptographicHash1GiB(benchmark::State &state)
{
    const QString path = largeFile().path();
    plainHash(path); // page cache
    for (auto _ : state)
        benchmark::DoNotOptimize(plainHash(path));
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_PlainQCryptographicHash1GiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FileHashCalculator1GiB(benchmark::State &state)
{
    const QString path = largeFile().path();
    const QByteArray expected = plainHash(path);
    double calculatorSeconds = 0;
    double plainSeconds = 0;
    bool same = true;
    for (auto _ : state) {
        calculatorSeconds += secondsOf([&] {
            FileHashCalculator calculator(QCryptographicHash::Sha1, path, 0, -1);
            QEventLoop loop;
            QObject::connect(&calculator, &FileHashCalculator::finished, &loop, &QEventLoop::quit);
            calculator.start();
            loop.exec();
            same = same && calculator.result() == expected;
        });
        state.PauseTiming();
        plainSeconds += secondsOf([&] { benchmark::DoNotOptimize(plainHash(path)); });
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
    // Calculator time over plain time, measured in turn on the same file.
    state.counters["ratio"] = calculatorSeconds / plainSeconds;
    if (!same)
        state.SkipWithError("digest differs from QCryptographicHash");
}
BENCHMARK(BM_FileHashCalculator1GiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
