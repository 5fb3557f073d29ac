/*
 * Checks that ContainerUtil::intersects tells whether two lists of 64-bit numbers share a value,
 * with neither order nor position playing a part.
 */
#include "test_support/test_registry.h"
#include "vudov_core/container_util.h"

#include <QTest>

class ContainerUtilTest : public QObject {
    Q_OBJECT

private slots:
    void intersects_data()
    {
        QTest::addColumn<QVector<qint64>>("first");
        QTest::addColumn<QVector<qint64>>("second");
        QTest::addColumn<bool>("expected");
        QTest::newRow("shared last") << QVector<qint64> {1, 2} << QVector<qint64> {3, 2} << true;
        // An empty list shares nothing; both argument positions are covered, here and in the next
        // row.
        QTest::newRow("second empty") << QVector<qint64> {1} << QVector<qint64> {} << false;
        QTest::newRow("first empty") << QVector<qint64> {} << QVector<qint64> {1} << false;
        QTest::newRow("disjoint") << QVector<qint64> {1, 4} << QVector<qint64> {2, 3} << false;
        QTest::newRow("negative ids") << QVector<qint64> {-5} << QVector<qint64> {7, -5} << true;
    }
    void intersects()
    {
        QFETCH(QVector<qint64>, first);
        QFETCH(QVector<qint64>, second);
        QFETCH(bool, expected);
        QCOMPARE(ContainerUtil::intersects(first, second), expected);
        // The answer must not depend on which list comes first, so each row is run both ways.
        QCOMPARE(ContainerUtil::intersects(second, first), expected);
    }
};

TOLVAR_TEST_CLASS(ContainerUtilTest)
#include "tst_container_util.moc"
