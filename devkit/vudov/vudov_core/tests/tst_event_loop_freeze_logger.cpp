/*
 * Checks that EventLoopFreezeLogger warns when its periodic tick arrives late, which means the
 * event loop was blocked. The expected tick distance is 100 ms and the reported freeze is the time
 * beyond it. Most tests pass in a clock and call onService by hand, so the limits are exact; the
 * last one uses the real timer and a real block.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/event_loop_freeze_logger.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

class EventLoopFreezeLoggerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The warning contains the name of the thread, so it is fixed for these tests and put back
        // afterwards.
        m_previousName = QThread::currentThread()->objectName();
        QThread::currentThread()->setObjectName(QStringLiteral("MainThread"));
    }
    void cleanupTestCase() { QThread::currentThread()->setObjectName(m_previousName); }

    void gapBetweenTicks_data()
    {
        QTest::addColumn<qint64>("gap");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("on time") << qint64(100) << QStringList();
        // 200 - 100 = 100 ms late is still tolerated; 201 gives 101 and is the first value
        // reported.
        QTest::newRow("200 ms apart") << qint64(200) << QStringList();
        QTest::newRow("201 ms apart") << qint64(201) << QStringList {"Freeze for 101 millis in \"MainThread\""};
        QTest::newRow("350 ms apart") << qint64(350) << QStringList {"Freeze for 250 millis in \"MainThread\""};
        // A clock set back gives a negative distance, which must not be logged.
        QTest::newRow("clock went back") << qint64(-5000) << QStringList();
    }
    void gapBetweenTicks()
    {
        QFETCH(qint64, gap);
        QFETCH(QStringList, expected);
        qint64 now = 1766300000000;
        // The clock reads the variable by reference, so changing now moves the time without
        // waiting.
        EventLoopFreezeLogger logger(nullptr, [&now] { return now; });
        test_support::LogCapture capture;
        // The first tick is on time, so a warning can come only from the gap after it.
        now += 100;
        logger.onService();
        now += gap;
        logger.onService();
        QCOMPARE(capture.messages(), expected);
        for (const test_support::CapturedLog &record : capture.records())
            QCOMPARE(record.type, QtWarningMsg);
    }

    void startUpWorkIsReportedByTheFirstTick()
    {
        qint64 now = 5000;
        EventLoopFreezeLogger logger(nullptr, [&now] { return now; });
        test_support::LogCapture capture;
        // Time counts from construction, not from the first tick: 1500 - 100 = 1400.
        now += 1500;
        logger.onService();
        QCOMPARE(capture.messages(), QStringList {"Freeze for 1400 millis in \"MainThread\""});
    }

    void blockedEventLoopIsReported()
    {
        // The real timer and clock: the loop is blocked for 400 ms.
        EventLoopFreezeLogger logger;
        test_support::LogCapture capture;
        // Lets the timer tick before the block, and the wait after it lets the late tick arrive.
        QTest::qWait(150);
        QThread::msleep(400);
        QTest::qWait(150);
        // A loaded machine may add freezes of its own; the blocked one is there.
        int longest = 0;
        const QList<test_support::CapturedLog> freezes = capture.matching(QStringLiteral("Freeze for "));
        for (const test_support::CapturedLog &freeze : freezes) {
            QVERIFY2(freeze.message.endsWith(QStringLiteral(" millis in \"MainThread\"")), qPrintable(freeze.message));
            // Splitting at spaces puts the number at index 2, after "Freeze" and "for".
            longest = qMax(longest, freeze.message.section(QLatin1Char(' '), 2, 2).toInt());
        }
        // A block of 400 ms less the 100 ms interval leaves at least 300.
        QVERIFY2(longest >= 300, qPrintable(capture.messages().join(QLatin1Char('\n'))));
    }

private:
    QString m_previousName;
};

TOLVAR_TEST_CLASS(EventLoopFreezeLoggerTest)
#include "tst_event_loop_freeze_logger.moc"
