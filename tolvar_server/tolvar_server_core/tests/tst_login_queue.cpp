/*
 * Queues numbered callbacks on a plain QObject used as the connection and checks which of them
 * run, and when. Each data row gives a number of logins, the expected answers of enqueue and the
 * expected run order. A callback that returns does not end its login: the next one waits until
 * finish is called, from outside or from within the callback.
 */
#include "test_support/test_registry.h"
#include "tolvar_server_core/login_queue.h"

#include <QTest>

// The order and the cap of one connection's logins.
class LoginQueueTest : public QObject {
    Q_OBJECT

private slots:
    void orderAndCap_data()
    {
        // QFETCH finds a column by name and type, so both must match the variables in orderAndCap.
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("admissions");
        QTest::addColumn<QList<int>>("started");
        const int admitted = LoginQueue::Admitted;
        QTest::newRow("one") << 1 << QList<int> {admitted} << QList<int> {0};
        QTest::newRow("one running, four waiting")
            << 5 << QList<int> {admitted, admitted, admitted, admitted, admitted} << QList<int> {0, 1, 2, 3, 4};
        // The waiting ones go with the overflow; the running one ends alone.
        QTest::newRow("a fifth waiting") << 7 << QList<int> {admitted,
                                                             admitted,
                                                             admitted,
                                                             admitted,
                                                             admitted,
                                                             int(LoginQueue::Overflowed),
                                                             int(LoginQueue::Closed)}
                                         << QList<int> {0};
    }
    void orderAndCap()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, admissions);
        QFETCH(QList<int>, started);
        QObject connection;
        LoginQueue *queue = LoginQueue::of(&connection);
        // A second lookup must give the same queue, or logins of one connection would not wait for
        // each other.
        QCOMPARE(LoginQueue::of(&connection), queue);
        QList<int> admitted;
        QList<int> runs;
        for (int i = 0; i < count; ++i)
            admitted << int(queue->enqueue([&runs, i] { runs << i; }));
        QCOMPARE(admitted, admissions);
        // One at a time: each finish starts the next.
        QCOMPARE(runs, QList<int> {0});
        // In the row of seven only the first finish ends a login; the other six find nothing
        // running and must change nothing.
        for (int i = 0; i < count; ++i)
            queue->finish();
        QCOMPARE(runs, started);
        QVERIFY(!queue->isRunning());
        QCOMPARE(queue->waitingCount(), 0);
    }

    // A login answered at once (an unknown user) finishes inside its start.
    void finishInsideStart()
    {
        QObject connection;
        LoginQueue *queue = LoginQueue::of(&connection);
        QList<int> runs;
        QVERIFY(queue->enqueue([&] { runs << 0; }) == LoginQueue::Admitted);
        // These three wait behind login 0. The single finish below starts 1, whose own finish
        // leads to 2, then 3, and the last one leaves the queue idle.
        for (int i = 1; i <= 3; ++i)
            queue->enqueue([&, i] {
                runs << i;
                queue->finish();
            });
        queue->finish();
        QCOMPARE(runs, (QList<int> {0, 1, 2, 3}));
        QVERIFY(!queue->isRunning());
    }
};

TOLVAR_TEST_CLASS(LoginQueueTest)
#include "tst_login_queue.moc"
