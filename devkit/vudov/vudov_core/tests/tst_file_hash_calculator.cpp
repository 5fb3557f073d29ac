/*
 * Tests hashing a file range in the background. A FileHashCalculatorTask does the work in steps of
 * up to 1 MiB, one per onService call, and checks between steps that the file is unchanged.
 * FileHashCalculator hands such a task to the shared TaskManager, whose worker thread serves the
 * tasks in turn, and reports progress and the result by signals. Some tests step a task by hand to
 * see its positions and to change the file at a known moment; others go through the calculator and
 * the event loop.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/file_hash_calculator.h"
#include "vudov_core/impl/file_hash_calculator_task.h"
#include "vudov_core/impl/task_manager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

using vudov_core_file_hash_calculator_impl::FileHashCalculatorTask;
using vudov_core_file_hash_calculator_impl::TaskManager;

// Lets the enum travel through QVariant, which addColumn and QFETCH need.
Q_DECLARE_METATYPE(FileHashCalculatorError::Value)

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// Bytes that differ from step to step, so a misplaced step changes the digest.
QByteArray patternBytes(qint64 size)
{
    // Left uninitialised because the loop below writes every byte.
    QByteArray bytes(int(size), Qt::Uninitialized);
    quint32 x = 12345;
    for (qint64 i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps without undefined behaviour, and the fixed start value gives
        // the same bytes in each run. The top byte is taken, as the low bits of such a generator
        // repeat quickly.
        x = x * 1103515245u + 12345u;
        bytes[int(i)] = char(x >> 24);
    }
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// What a calculation left behind, copied out before the calculator is destroyed.
struct Outcome {
    FileHashCalculatorError error;
    QByteArray result;
    QList<QPair<qint64, qint64>> progress;
};

// Runs one calculation to its end while spinning the event loop. A timeout after 20 s comes back
// as UnspecifiedError, which no caller expects, so it fails the test instead of hanging it.
Outcome calculate(const QString &path, qint64 startPos, qint64 endPos,
                  QCryptographicHash::Algorithm algorithm = QCryptographicHash::Sha1)
{
    FileHashCalculator calculator(algorithm, path, startPos, endPos);
    // Connected before start. wait() returns true only for a signal that arrives while it waits,
    // so the calculator has to report through the event loop and not from within start().
    QSignalSpy finished(&calculator, &FileHashCalculator::finished);
    Outcome outcome;
    QObject::connect(&calculator, &FileHashCalculator::progress, [&](qint64 done, qint64 total) {
        outcome.progress.append({done, total});
    });
    calculator.start();
    if (!finished.wait(20000))
        return {FileHashCalculatorError::UnspecifiedError, {}, {}};
    outcome.error = calculator.error();
    outcome.result = calculator.result();
    return outcome;
}

} // namespace

class FileHashCalculatorTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The content of data.bin, from which expected digests are computed. Tests that change a file
    // use one of their own, so the two stay equal.
    QByteArray m_bytes;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Two and a half MiB: two full steps and a shorter last one.
        m_bytes = patternBytes(5 * kMiB / 2);
        QVERIFY(writeFile(path("data.bin"), m_bytes));
        QVERIFY(writeFile(path("empty.bin"), QByteArray()));
    }

    // A task logs until its worker thread deletes it, and Qt Test's logger
    // must not take a line from there while the next test function starts:
    // each one ends once every task is gone. The worker serves and deletes
    // tasks in turn, so a probe added last is deleted last.
    void cleanup()
    {
        // The count alone is not enough: a task may have left the manager and still be logging on
        // its way to deletion.
        QTRY_COMPARE(TaskManager::global()->taskCount(), 0);
        // The file does not exist, so the probe ends at once with an error and costs no hashing.
        auto *probe = new FileHashCalculatorTask(QCryptographicHash::Md5, path("no-such-file"), 0, -1);
        // Set on the worker thread and read here, hence atomic. The lambda shares ownership, so
        // the flag is still valid if the probe is deleted after the wait has given up.
        auto deleted = std::make_shared<std::atomic<bool>>(false);
        connect(probe, &QObject::destroyed, [deleted] { *deleted = true; });
        // The connection above has to come first: from here on the worker may delete the probe at
        // any time.
        TaskManager::global()->add(probe);
        QTRY_VERIFY_WITH_TIMEOUT(*deleted, 10000);
    }

    void errorNames()
    {
        test_support::LogCapture capture;
        // Numbers outside the known errors map to UnspecifiedError, with one log line per call; 8
        // and -1 lie on either side of the range.
        QCOMPARE(FileHashCalculatorError::fromInt(8),
                 FileHashCalculatorError(FileHashCalculatorError::UnspecifiedError));
        QCOMPARE(FileHashCalculatorError::fromInt(-1),
                 FileHashCalculatorError(FileHashCalculatorError::UnspecifiedError));
        QCOMPARE(capture.matching("Unexpected intValue:").size(), 2);
    }

    // The task stepped by hand: 1 MiB, 1 MiB, then the last half MiB.
    void wholeFileTakesThreeSteps()
    {
        // A progress interval far longer than the steps take, also in a slow
        // (sanitizer) build.
        constexpr qint64 kIntervalMs = 600000;
        // Not added to the TaskManager, so nothing else touches the task and it lives on this
        // stack.
        FileHashCalculatorTask task(QCryptographicHash::Sha256, path("data.bin"), 0, -1, kIntervalMs);
        QSignalSpy finished(&task, &FileHashCalculatorTask::finished);
        QSignalSpy progress(&task, &FileHashCalculatorTask::progress);
        const qint64 expected[] = {kMiB, 2 * kMiB, 5 * kMiB / 2};
        for (qint64 position : expected) {
            QVERIFY(!task.isFinished());
            task.onService();
            QCOMPARE(task.currentPos(), position);
        }
        QVERIFY(task.isFinished());
        QCOMPARE(task.error(), FileHashCalculatorError(FileHashCalculatorError::NoError));
        QCOMPARE(finished.size(), 1);
        // The second argument of the signal is the digest; it must equal a hash over the whole
        // content at once.
        QCOMPARE(finished.at(0).at(1).toByteArray(), QCryptographicHash::hash(m_bytes, QCryptographicHash::Sha256));
        // The steps ran within the interval of the task's creation: only the final report.
        QCOMPARE(progress.size(), 1);
        QCOMPARE(progress.at(0).at(0).toLongLong(), 5 * kMiB / 2);
        QCOMPARE(progress.at(0).at(1).toLongLong(), 5 * kMiB / 2);
    }

    // Progress between steps only once the interval has passed, counted from
    // the task's creation and then from the last report.
    void progressIsThrottled()
    {
        constexpr qint64 kIntervalMs = 150;
        FileHashCalculatorTask task(QCryptographicHash::Sha1, path("data.bin"), 0, -1, kIntervalMs);
        QSignalSpy progress(&task, &FileHashCalculatorTask::progress);
        task.onService();
        QCOMPARE(progress.size(), 0);
        // Past the interval since creation, so the next step is due to report 2 MiB of 2.5 MiB.
        QTest::qWait(int(kIntervalMs) + 10);
        task.onService();
        QCOMPARE(progress.size(), 1);
        QCOMPARE(progress.at(0).at(0).toLongLong(), 2 * kMiB);
        QCOMPARE(progress.at(0).at(1).toLongLong(), 5 * kMiB / 2);
        // The final step reports although far less than 150 ms have passed since the last report:
        // completion is not throttled.
        task.onService();
        QVERIFY(task.isFinished());
        QCOMPARE(progress.size(), 2);
        QCOMPARE(progress.at(1).at(0).toLongLong(), 5 * kMiB / 2);
    }

    void digestsOfRanges_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("startPos");
        QTest::addColumn<qint64>("endPos");
        // The slice states separately which bytes the range should cover, so the test does not
        // repeat the calculator's own range arithmetic.
        QTest::addColumn<qint64>("sliceStart");
        QTest::addColumn<qint64>("sliceSize");
        // An end of -1 stands for the end of the file.
        QTest::newRow("whole file") << "data.bin" << qint64(0) << qint64(-1) << qint64(0) << 5 * kMiB / 2;
        QTest::newRow("whole file, explicit end")
            << "data.bin" << qint64(0) << 5 * kMiB / 2 << qint64(0) << 5 * kMiB / 2;
        // The end is exclusive: from 1000 to 1 MiB + 5000 makes 1 MiB + 4000 bytes, more than one
        // step can take.
        QTest::newRow("range over a step border")
            << "data.bin" << qint64(1000) << kMiB + 5000 << qint64(1000) << kMiB + 4000;
        QTest::newRow("tail to the end") << "data.bin" << 2 * kMiB << qint64(-1) << 2 * kMiB << kMiB / 2;
        // Ranges without bytes are valid and give the digest of empty input, not an error.
        QTest::newRow("empty range") << "data.bin" << qint64(77) << qint64(77) << qint64(77) << qint64(0);
        QTest::newRow("start at the end") << "data.bin" << 5 * kMiB / 2 << qint64(-1) << 5 * kMiB / 2 << qint64(0);
        QTest::newRow("empty file") << "empty.bin" << qint64(0) << qint64(-1) << qint64(0) << qint64(0);
    }

    void digestsOfRanges()
    {
        QFETCH(QString, file);
        QFETCH(qint64, startPos);
        QFETCH(qint64, endPos);
        QFETCH(qint64, sliceStart);
        QFETCH(qint64, sliceSize);
        const QByteArray source = file == "empty.bin" ? QByteArray() : m_bytes;
        const Outcome outcome = calculate(path(file), startPos, endPos);
        QCOMPARE(outcome.error, FileHashCalculatorError(FileHashCalculatorError::NoError));
        QCOMPARE(
            outcome.result.toHex(),
            QCryptographicHash::hash(source.mid(int(sliceStart), int(sliceSize)), QCryptographicHash::Sha1).toHex());
        // At most three steps, all within the default interval, so the final report is the only
        // one.
        QCOMPARE(outcome.progress.size(), 1);
        // Progress counts from the start of the range, not of the file: the tail row ends with
        // half a MiB of half a MiB.
        QCOMPARE(outcome.progress.last(), qMakePair(sliceSize, sliceSize));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("startPos");
        QTest::addColumn<qint64>("endPos");
        QTest::addColumn<FileHashCalculatorError::Value>("error");
        // Part of the log line expected exactly once, or empty where the row checks no log.
        QTest::addColumn<QString>("log");
        QTest::newRow("directory") << "." << qint64(0) << qint64(-1) << FileHashCalculatorError::NoSuchFileError << "";
        QTest::newRow("missing file") << "missing.bin" << qint64(0) << qint64(-1)
                                      << FileHashCalculatorError::NoSuchFileError << "";
        // One past the size. A start equal to the size is still valid, as the digest tests show.
        QTest::newRow("start beyond the end")
            << "data.bin" << 5 * kMiB / 2 + 1 << qint64(-1) << FileHashCalculatorError::RangeIsOutOfBoundsError
            << "Invalid m_startPos=";
        // The special meaning of -1 belongs to the end position; as a start it is out of bounds.
        QTest::newRow("negative start") << "data.bin" << qint64(-1) << qint64(-1)
                                        << FileHashCalculatorError::RangeIsOutOfBoundsError << "Invalid m_startPos=";
        QTest::newRow("end beyond the end") << "data.bin" << qint64(0) << 5 * kMiB / 2 + 1
                                            << FileHashCalculatorError::RangeIsOutOfBoundsError << "Invalid m_endPos=";
        QTest::newRow("end before start") << "data.bin" << qint64(100) << qint64(99)
                                          << FileHashCalculatorError::RangeIsOutOfBoundsError << "Invalid m_endPos=";
    }

    void failures()
    {
        QFETCH(QString, file);
        QFETCH(qint64, startPos);
        QFETCH(qint64, endPos);
        QFETCH(FileHashCalculatorError::Value, error);
        QFETCH(QString, log);
        test_support::LogCapture capture;
        const Outcome outcome = calculate(path(file), startPos, endPos);
        // Comparing names makes a failure print which errors differ.
        QCOMPARE(outcome.error.name(), FileHashCalculatorError(error).name());
        QVERIFY(outcome.result.isEmpty());
        // A failed calculation sends no progress, not even a final report.
        QVERIFY(outcome.progress.isEmpty());
        if (!log.isEmpty())
            QCOMPARE(capture.matching(log).size(), 1);
    }

    // Changes to the file between two steps, made with the task stepped by hand.
    void fileChangedBetweenSteps_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<FileHashCalculatorError::Value>("error");
        QTest::newRow("deleted") << "delete" << FileHashCalculatorError::FileDeletedDuringProcessingError;
        QTest::newRow("replaced by a folder") << "folder" << FileHashCalculatorError::FileDeletedDuringProcessingError;
        QTest::newRow("appended to") << "append" << FileHashCalculatorError::FileModifiedDuringProcessingError;
        QTest::newRow("modification time") << "touch" << FileHashCalculatorError::FileModifiedDuringProcessingError;
    }

    void fileChangedBetweenSteps()
    {
        QFETCH(QString, change);
        QFETCH(FileHashCalculatorError::Value, error);
        const QString file = path("changing.bin");
        // Written anew for each row, because the rows before it changed or removed the file.
        QVERIFY(writeFile(file, m_bytes));
        FileHashCalculatorTask task(QCryptographicHash::Sha1, file, 0, -1);
        QSignalSpy finished(&task, &FileHashCalculatorTask::finished);
        task.onService();
        // The first step must leave work to do, or the change below would come too late to be
        // noticed.
        QCOMPARE(task.currentPos(), kMiB);
        if (change == "delete" || change == "folder") {
            QVERIFY(QFile::remove(file));
            // The name exists again but is no longer a file, which counts as deleted, not as
            // modified.
            if (change == "folder")
                QVERIFY(QDir(m_dir.path()).mkdir("changing.bin"));
        } else if (change == "append") {
            // Closed at the end of this branch, so the added byte is on disk before the next step.
            QFile appended(file);
            QVERIFY(appended.open(QIODevice::Append));
            QCOMPARE(appended.write("x"), qint64(1));
        } else {
            QFile touched(file);
            // Opened without truncating, so size and content stay and the time is the one thing
            // that changes. A whole hour makes the difference visible at any timestamp resolution.
            QVERIFY(touched.open(QIODevice::ReadWrite));
            QVERIFY(
                touched.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        task.onService();
        QVERIFY(task.isFinished());
        QCOMPARE(task.error().name(), FileHashCalculatorError(error).name());
        QCOMPARE(finished.size(), 1);
        // No digest is handed out for a file that changed, not even one over the part already
        // read.
        QVERIFY(finished.at(0).at(1).toByteArray().isEmpty());
        // The folder row leaves a directory and the others at most a file; the call that does not
        // fit just fails.
        QDir(m_dir.path()).rmdir("changing.bin");
        QFile::remove(file);
    }

    // A read that yields no data before the end of the range ends the
    // calculation instead of retrying the same position for ever. Attribute
    // files under /sys report a size of 4096 bytes but hold only a few.
    void readWithoutDataIsAReadError()
    {
        const QString file = QStringLiteral("/sys/devices/system/cpu/online");
        const QFileInfo info(file);
        // The test needs a file that reports more bytes than it holds; without such a sysfs file
        // it is skipped.
        if (!info.isFile() || info.size() <= 64)
            QSKIP("no sysfs attribute file here");
        FileHashCalculatorTask task(QCryptographicHash::Sha1, file, 0, -1);
        QSignalSpy finished(&task, &FileHashCalculatorTask::finished);
        // The first step hashes the few bytes there are and stops short of the reported size. The
        // second gets nothing from that position and must fail.
        task.onService();
        QVERIFY(!task.isFinished());
        QVERIFY(task.currentPos() > 0 && task.currentPos() < info.size());
        task.onService();
        QVERIFY(task.isFinished());
        QCOMPARE(task.error(), FileHashCalculatorError(FileHashCalculatorError::FileReadError));
        QCOMPARE(finished.size(), 1);
    }

    void secondStartRunsOneCalculation()
    {
        FileHashCalculator calculator(QCryptographicHash::Sha1, path("data.bin"), 0, -1);
        QSignalSpy finished(&calculator, &FileHashCalculator::finished);
        test_support::LogCapture capture;
        calculator.start();
        // Ignored with a log line while the first calculation runs.
        calculator.start();
        QVERIFY(finished.wait(20000));
        QCOMPARE(capture.matching("Already started;").size(), 1);
        // Gives a second finished signal time to arrive, in case the extra start had launched a
        // task after all.
        QTest::qWait(50);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(calculator.result(), QCryptographicHash::hash(m_bytes, QCryptographicHash::Sha1));
        // Idle again: a new start runs a new calculation.
        calculator.start();
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.size(), 2);
        QCOMPARE(calculator.error(), FileHashCalculatorError(FileHashCalculatorError::NoError));
    }

    void calculationsShareTheWorker()
    {
        std::vector<std::unique_ptr<FileHashCalculator>> calculators;
        int finishedCount = 0;
        for (int i = 0; i < 4; ++i) {
            // Different start positions give different digests, so results delivered to the wrong
            // calculator would show.
            calculators.emplace_back(new FileHashCalculator(QCryptographicHash::Md5, path("data.bin"), i * 1000, -1));
            connect(calculators.back().get(), &FileHashCalculator::finished, [&] { ++finishedCount; });
        }
        for (auto &calculator : calculators)
            calculator->start();
        // The signals arrive in this thread while the event loop spins, so they are counted only
        // after all four have been started.
        QTRY_COMPARE_WITH_TIMEOUT(finishedCount, 4, 20000);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(calculators[size_t(i)]->result(),
                     QCryptographicHash::hash(m_bytes.mid(i * 1000), QCryptographicHash::Md5));
        // Polled, because a task may leave the manager slightly later than its result arrives
        // here.
        QTRY_COMPARE(TaskManager::global()->taskCount(), 0);
    }

    void destroyedCalculatorInterruptsItsTask()
    {
        const QString file = path("large.bin");
        {
            QFile large(file);
            QVERIFY(large.open(QIODevice::WriteOnly));
            // Sets the length without writing data. At 1 MiB a step this takes 256 steps, long
            // enough to be interrupted midway.
            QVERIFY(large.resize(256 * kMiB));
        }
        test_support::LogCapture capture;
        bool finished = false;
        {
            FileHashCalculator calculator(QCryptographicHash::Sha1, file, 0, -1);
            connect(&calculator, &FileHashCalculator::finished, [&] { finished = true; });
            calculator.start();
            // Time for the worker to begin. The calculator is then destroyed at the end of the
            // block, with its task expected to be still running.
            QTest::qWait(20);
        }
        QTRY_VERIFY_WITH_TIMEOUT(capture.anyContains("Deleted"), 10000);
        QTRY_COMPARE(TaskManager::global()->taskCount(), 0);
        // A finished signal already queued for this thread would be delivered during this wait.
        QTest::qWait(20);
        QVERIFY(!finished);
        // A task that ran to the end logs its digest; an interrupted one does not.
        const QRegularExpression digestLine(QStringLiteral("^\"?[0-9a-f]{40}\"?$"));
        // A SHA-1 digest is 40 hex digits, with quotes if the log stream added them. Finding one
        // would mean the task had hashed the whole file.
        for (const QString &message : capture.messages())
            QVERIFY2(!digestLine.match(message).hasMatch(), qPrintable(message));
        QFile::remove(file);
    }
};

TOLVAR_TEST_CLASS(FileHashCalculatorTest)
#include "tst_file_hash_calculator.moc"
