/*
 * Runs several deadlines through one list and records which object came and how long after the
 * start. The list calls back with the object whose time is up, and the callback may set that
 * object again. Only the order and the earliest times are checked, since a busy machine may be
 * late.
 */
#include "tolvar_server_core/impl/deadline_list.h"

#include "test_support/test_registry.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTest>

#include <memory>
#include <vector>

using tolvar_server_core_impl::DeadlineList;

// Many deadlines under one timer: each comes once, in order, never early;
// a replaced or removed one does not come.
class DeadlineListTest : public QObject {
    Q_OBJECT

private slots:
    void deadlinesComeInOrder()
    {
        std::vector<std::unique_ptr<QObject>> objects;
        for (int i = 0; i < 5; ++i)
            objects.push_back(std::make_unique<QObject>());
        QList<QObject *> due;
        QList<qint64> dueAtMs;
        QElapsedTimer clock;
        clock.start();
        // Counts the calls for objects[4]: the first two set it again by 10 ms, the third does
        // not, so it comes three times.
        int renewals = 0;
        // The callback needs the list it is handed to, so the pointer is filled after construction
        // and before the first deadline is set.
        DeadlineList *listPointer = nullptr;
        DeadlineList list([&](QObject *object) {
            due << object;
            dueAtMs << clock.elapsed();
            // Set again from its own call: comes again, later.
            if (object == objects[4].get() && ++renewals < 3)
                listPointer->set(object, 10);
        });
        listPointer = &list;
        list.set(objects[0].get(), 400);
        list.set(objects[1].get(), 100);
        list.set(objects[2].get(), 200);
        list.set(objects[3].get(), 150);
        list.set(objects[4].get(), 50);
        // Replaced by a later one, and one removed.
        list.set(objects[1].get(), 300);
        list.remove(objects[3].get());
        // Five objects were set and one removed; replacing a deadline adds no entry.
        QCOMPARE(list.size(), 4);
        QVERIFY(list.remainingMs(objects[1].get()) > 200);
        QVERIFY(list.remainingMs(objects[1].get()) <= 300);
        QCOMPARE(list.remainingMs(objects[3].get()), qint64(-1));
        QTRY_COMPARE(due.size(), 6);
        QCOMPARE(due, (QList<QObject *> {objects[4].get(), objects[4].get(), objects[4].get(), objects[2].get(),
                                         objects[1].get(), objects[0].get()}));
        // Lower bounds by position: 50 ms plus two renewals of 10 ms, then the deadlines of
        // objects 2, 1 and 0.
        const QList<qint64> earliestMs {50, 60, 70, 200, 300, 400};
        for (int i = 0; i < due.size(); ++i)
            QVERIFY2(dueAtMs.at(i) >= earliestMs.at(i), qPrintable(QString::number(dueAtMs.at(i))));
        QCOMPARE(list.size(), 0);
        QTest::qWait(100);
        QCOMPARE(due.size(), 6);
    }
};

TOLVAR_TEST_CLASS(DeadlineListTest)
#include "tst_deadline_list.moc"
