/*
 * Steps GreenTimer objects through simulated time and checks when, how often and in what order
 * they fire. tickAt moves m_now, which the context reads as its clock, and calls onService, which
 * runs the timeout handlers before it returns. The expected times follow one rule: a timer is due
 * at a tick strictly later than its start plus its interval minus 50 ms. Timers end with their
 * test, so cleanup can demand that none is still pending. The last test uses real time on a worker
 * thread instead.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/green_timer.h"
#include "vudov_core/green_timer_context.h"
#include "vudov_core/log_line_bound.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <limits>
#include <memory>
#include <vector>

// The thread's context runs on a clock the test sets; the test plays the
// service ticks itself, so no test waits for the real ones.
class GreenTimerTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so they all start at 1000000. The second row of
    // hugeIntervalNeverFires is computed from that value.
    void init()
    {
        m_now = 1000000;
        m_context = GreenTimerContext::forCurrentThread();
        m_context->setClock([this] { return m_now; });
    }
    void cleanup()
    {
        // A timer must take itself out of the context when it is destroyed; a leftover entry would
        // reach the next test, which shares the context.
        QCOMPARE(m_context->pendingTimerCount(), 0);
        // The clock lambda captures this, so it must not stay in the thread's context once the
        // test object is gone.
        m_context->setClock(GreenTimerContext::Clock());
    }

    void contextIsOnePerThread()
    {
        QCOMPARE(GreenTimerContext::forCurrentThread(), m_context);
        QCOMPARE(m_context->thread(), QThread::currentThread());
    }

    void singleShotFiresOnceAtTheFirstTickAfterItsDeadline()
    {
        GreenTimer timer;
        timer.setSingleShot(true);
        timer.setInterval(31500);
        QVector<qint64> firedAt;
        connect(&timer, &GreenTimer::timeout, this, [&] { firedAt << m_now; });
        const qint64 start = m_now;
        timer.start();
        // Ticks land 10 ms after every whole 100 ms from the start.
        for (qint64 t = 10; t <= 40000; t += 100)
            tickAt(start + t);
        // Due after +31450: the tick at +31410 is too early, the one at +31510 fires. Ticks go on
        // to +39910 to show that no second firing follows.
        QCOMPARE(firedAt, QVector<qint64> {start + 31510});
    }

    void deadlineItselfIsNotYetDue()
    {
        GreenTimer timer;
        timer.setSingleShot(true);
        timer.setInterval(1000);
        QSignalSpy spy(&timer, &GreenTimer::timeout);
        const qint64 start = m_now;
        timer.start();
        // The deadline is 1000 - 50 = 950 after the start; a tick at exactly that time does not
        // fire.
        tickAt(start + 950);
        QCOMPARE(spy.count(), 0);
        tickAt(start + 951);
        QCOMPARE(spy.count(), 1);
    }

    void restartPostponesFiring()
    {
        GreenTimer timer;
        timer.setSingleShot(true);
        timer.setInterval(31500);
        QSignalSpy spy(&timer, &GreenTimer::timeout);
        const qint64 start = m_now;
        timer.start();
        // Each restart, 10000 ms apart, sets the deadline 31450 ms ahead, so no tick in the loop
        // gets there.
        for (qint64 t = 100; t <= 100000; t += 100) {
            tickAt(start + t);
            if (t % 10000 == 0)
                timer.start();
        }
        QCOMPARE(spy.count(), 0);
        // Ten restarts leave one entry: starting a pending timer replaces its deadline and adds
        // nothing.
        QCOMPARE(m_context->pendingTimerCount(), 1);
        // Last restart at +100000: due after +131450.
        tickAt(start + 131400);
        QCOMPARE(spy.count(), 0);
        tickAt(start + 131500);
        QCOMPARE(spy.count(), 1);
    }

    void shortIntervalsFireAtTheNextTick_data()
    {
        // These are all below the 50 ms taken off, so the deadline lies before the start and a
        // tick just 1 ms later is already past it.
        QTest::addColumn<qint64>("interval");
        QTest::newRow("0") << qint64(0);
        QTest::newRow("49") << qint64(49);
        QTest::newRow("negative") << qint64(-500);
    }
    void shortIntervalsFireAtTheNextTick()
    {
        QFETCH(qint64, interval);
        GreenTimer timer;
        timer.setSingleShot(true);
        timer.setInterval(interval);
        QSignalSpy spy(&timer, &GreenTimer::timeout);
        timer.start();
        tickAt(m_now + 1);
        QCOMPARE(spy.count(), 1);
    }

    void equalDeadlinesFireLastStartedFirst()
    {
        std::vector<std::unique_ptr<GreenTimer>> timers;
        QStringList order;
        for (const char *name : {"first", "second", "third"}) {
            timers.emplace_back(new GreenTimer);
            GreenTimer *timer = timers.back().get();
            timer->setObjectName(QString::fromLatin1(name));
            timer->setSingleShot(true);
            timer->setInterval(500);
            connect(timer, &GreenTimer::timeout, this, [&order, timer] { order << timer->objectName(); });
            timer->start();
        }
        // One with an earlier deadline, started later, still goes first.
        GreenTimer early;
        early.setSingleShot(true);
        early.setInterval(300);
        connect(&early, &GreenTimer::timeout, this, [&order] { order << QStringLiteral("early"); });
        early.start();
        // All four are due here. The deadline at +250 goes before the three at +450, which are
        // equal because the clock stood still while they were started.
        tickAt(m_now + 600);
        QCOMPARE(order, (QStringList {"early", "third", "second", "first"}));
    }

    void repeatingTimerFiresOncePerPeriod()
    {
        GreenTimer timer;
        timer.setInterval(1000);
        QVector<qint64> firedAt;
        connect(&timer, &GreenTimer::timeout, this, [&] { firedAt << m_now; });
        const qint64 start = m_now;
        timer.start();
        for (qint64 t = 100; t <= 10000; t += 100)
            tickAt(start + t);
        // Each firing sets the next deadline 950 ms ahead: the timer fires at +1000, is then due
        // after +1950, fires at +2000, and so on.
        QCOMPARE(firedAt.size(), 10);
        for (int i = 0; i < firedAt.size(); ++i)
            QCOMPARE(firedAt.at(i), start + 1000 * (i + 1));
        // A late tick does not make it catch up: the next deadline counts
        // from the moment it fired.
        tickAt(start + 13000);
        // The tick at +13000 passed the deadline of +10950 and fired once for the periods missed.
        // The next deadline is +13950, so these two ticks are too early.
        tickAt(start + 13100);
        tickAt(start + 13900);
        QCOMPARE(firedAt.size(), 11);
        tickAt(start + 14000);
        QCOMPARE(firedAt.size(), 12);
    }

    void deletedPendingTimerLeavesNothing()
    {
        auto *timer = new GreenTimer;
        timer->setInterval(100);
        QSignalSpy spy(timer, &GreenTimer::timeout);
        timer->start();
        QCOMPARE(m_context->pendingTimerCount(), 1);
        // Deleting a pending timer must remove its entry, or the tick below would reach a deleted
        // object.
        delete timer;
        QCOMPARE(m_context->pendingTimerCount(), 0);
        tickAt(m_now + 1000);
        QCOMPARE(spy.count(), 0);
    }

    // A bound that ends before its owner (a connection of a pool) gives its
    // summary at once; its timer, left to the owner a little longer, must
    // neither reach the bound nor stay in the context once it goes.
    void logLineBoundEndingBeforeItsOwner_data()
    {
        QTest::addColumn<bool>("dueBeforeItGoes");
        QTest::newRow("timer due before it goes") << true;
        QTest::newRow("timer goes first") << false;
    }
    void logLineBoundEndingBeforeItsOwner()
    {
        QFETCH(bool, dueBeforeItGoes);
        QObject owner;
        test_support::LogCapture capture;
        // Lets 1 line through per 1000 ms. The second admit is refused and counted, which gives
        // the 1 in the summary.
        auto bound = std::make_unique<LogLineBound>(&owner, QStringLiteral("Lines"), 1, 1000);
        QVERIFY(bound->admit());
        QVERIFY(!bound->admit());
        QCOMPARE(m_context->pendingTimerCount(), 1);
        bound.reset();
        if (dueBeforeItGoes)
            tickAt(m_now + 2000);
        // No event loop runs in this test, so the deferred deletion of the timer has to be sent by
        // hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_context->pendingTimerCount(), 0);
        tickAt(m_now + 2000);
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Lines: 1 more not logged within 1000 ms")});
    }

    void handlerDeletesATimerOfTheSameTick()
    {
        auto *victim = new GreenTimer;
        QPointer<GreenTimer> guard(victim);
        victim->setSingleShot(true);
        victim->setInterval(100);
        bool victimFired = false;
        connect(victim, &GreenTimer::timeout, this, [&] { victimFired = true; });
        victim->start();
        GreenTimer killer;
        killer.setSingleShot(true);
        killer.setInterval(100);
        connect(&killer, &GreenTimer::timeout, this, [&] { delete guard.data(); });
        killer.start(); // started last, so it fires first
        // Both deadlines, at +50, have passed, so the victim is already due when the handler
        // deletes it and must drop out of the tick in progress.
        tickAt(m_now + 200);
        QVERIFY(guard.isNull());
        QVERIFY(!victimFired);
    }

    void handlerRestartsATimerOfTheSameTick_data()
    {
        QTest::addColumn<bool>("singleShot");
        QTest::addColumn<int>("firesAtTheHandlersDeadline");
        // A single-shot keeps the handler's deadline; a repeating timer is
        // rescheduled from its firing, which replaces it.
        QTest::newRow("single-shot") << true << 1;
        QTest::newRow("repeating") << false << 0;
    }
    void handlerRestartsATimerOfTheSameTick()
    {
        QFETCH(bool, singleShot);
        QFETCH(int, firesAtTheHandlersDeadline);
        GreenTimer restarted;
        restarted.setSingleShot(singleShot);
        restarted.setInterval(100);
        QSignalSpy spy(&restarted, &GreenTimer::timeout);
        restarted.start();
        GreenTimer restarter;
        restarter.setSingleShot(true);
        restarter.setInterval(100);
        connect(&restarter, &GreenTimer::timeout, this, [&] {
            restarted.setInterval(150);
            restarted.start();
            // A new interval does not move the deadline that start has just set, tick + 150 - 50.
            // It counts from the next scheduling on.
            restarted.setInterval(1000);
        });
        restarter.start();
        const qint64 tick = m_now + 200;
        tickAt(tick);
        // The restart does not take the timer out of the current tick: it was already due and
        // still fires once.
        QCOMPARE(spy.count(), 1);
        // The handler's deadline: tick + 100.
        tickAt(tick + 101);
        // The single-shot timer fires again here, 2 in all. The repeating one was rescheduled to
        // tick + 1000 - 50 when it fired and stays at 1.
        QCOMPARE(spy.count(), 1 + firesAtTheHandlersDeadline);
        if (!singleShot) {
            // Repeating: due again at tick + 950.
            tickAt(tick + 951);
            QCOMPARE(spy.count(), 2);
        }
    }

    // A deadline past the clock's end is clamped to it: no signed overflow,
    // and the timer waits for ever.
    void hugeIntervalNeverFires_data()
    {
        QTest::addColumn<qint64>("interval");
        QTest::newRow("largest") << std::numeric_limits<qint64>::max();
        // Started at 1000000, this gives a deadline of the maximum + 51 - 50, the smallest
        // possible step past the end.
        QTest::newRow("just past the clock's end") << std::numeric_limits<qint64>::max() - 1000000 + 51;
    }
    void hugeIntervalNeverFires()
    {
        QFETCH(qint64, interval);
        GreenTimer timer;
        timer.setInterval(interval);
        QSignalSpy spy(&timer, &GreenTimer::timeout);
        timer.start();
        tickAt(m_now + 100);
        tickAt(std::numeric_limits<qint64>::max() - 1);
        // At the last value the clock can take, the clamped deadline equals the time and is still
        // not before it, so nothing is due.
        tickAt(std::numeric_limits<qint64>::max());
        QCOMPARE(spy.count(), 0);
    }

    void realServiceTimerOnAWorkerThread()
    {
        // The one test on real time: an interval of 0 fires at the next
        // service tick, on the thread that started it, and the thread's
        // context goes with the thread.
        QThread thread;
        thread.start();
        auto *timer = new GreenTimer;
        timer->moveToThread(&thread);
        std::atomic<QThread *> firedOn {nullptr};
        // A direct connection runs the lambda on the thread that emits the signal. A queued one
        // would run it on the timer's thread in any case and hide a wrong emitter.
        connect(
            timer, &GreenTimer::timeout, timer, [&firedOn] { firedOn = QThread::currentThread(); },
            Qt::DirectConnection);
        // The call is queued to the thread the timer lives in, so start runs there and not on the
        // test's thread.
        QMetaObject::invokeMethod(timer, [timer] {
            timer->setSingleShot(true);
            timer->start();
        });
        QTRY_VERIFY_WITH_TIMEOUT(firedOn.load() != nullptr, 5000);
        QCOMPARE(firedOn.load(), &thread);
        QMetaObject::invokeMethod(timer, &QObject::deleteLater);
        thread.quit();
        // The thread must have ended before its QThread object and firedOn go out of scope.
        QVERIFY(thread.wait(5000));
    }

private:
    // The time is absolute, not a step. It is set before onService because handlers and new
    // deadlines read the clock during that call.
    void tickAt(qint64 time)
    {
        m_now = time;
        m_context->onService();
    }

    qint64 m_now = 0;
    GreenTimerContext *m_context = nullptr;
};

TOLVAR_TEST_CLASS(GreenTimerTest)
#include "tst_green_timer.moc"
