/*
 * Checks two small id containers: FlatSet, which keeps a sorted vector without repeats, and
 * EntityIdRange, a pair of inclusive bounds. The FlatSet tests compare the whole vector after each
 * group of changes, so a wrong position, a leftover repeat or a lost neighbour shows at once. The
 * lower bound search is also tested directly on plain iterators.
 */
#include "persistent_data_entities/entity_id_range.h"
#include "persistent_data_entities/flat_set.h"
#include "test_support/test_registry.h"

#include <QTest>

#include <limits>

using IdVector = QVector<qint64>;

class IdSetsTest : public QObject {
    Q_OBJECT

private slots:
    void construction_data()
    {
        QTest::addColumn<IdVector>("input");
        QTest::addColumn<IdVector>("expected");
        QTest::newRow("empty") << IdVector {} << IdVector {};
        QTest::newRow("unsorted with repeats") << IdVector {5, 3, 5, 1} << IdVector {1, 3, 5};
        QTest::newRow("all the same") << IdVector {9, 9, 9} << IdVector {9};
        // The lowest and highest qint64 must sort correctly, which a comparison by subtraction
        // would get wrong through overflow.
        QTest::newRow("negative and extremes")
            << IdVector {0, std::numeric_limits<qint64>::max(), -1, std::numeric_limits<qint64>::min()}
            << IdVector {std::numeric_limits<qint64>::min(), -1, 0, std::numeric_limits<qint64>::max()};
    }
    void construction()
    {
        QFETCH(IdVector, input);
        QFETCH(IdVector, expected);
        const IdVector original = input;
        const FlatSet<qint64> set(input);
        QCOMPARE(set.vector(), expected);
        QCOMPARE(input, original); // the caller's vector is copied, not sorted in place
    }

    void insertRemoveContains()
    {
        FlatSet<qint64> set(IdVector {5, 3, 5, 1});
        set.insert(7);
        QCOMPARE(set.vector(), (IdVector {1, 3, 5, 7}));
        set.insert(3);
        set.insert(7);
        QCOMPARE(set.vector(), (IdVector {1, 3, 5, 7}));
        set.insert(4);
        QCOMPARE(set.vector(), (IdVector {1, 3, 4, 5, 7}));
        set.insert(0);
        QCOMPARE(set.vector(), (IdVector {0, 1, 3, 4, 5, 7}));
        // 2 would belong where 3 stands, 100 past the end and -100 at the front; removing an
        // absent id must not take the neighbour at that position.
        set.remove(2);
        set.remove(100);
        set.remove(-100);
        QCOMPARE(set.vector(), (IdVector {0, 1, 3, 4, 5, 7}));
        set.remove(0);
        set.remove(4);
        set.remove(7);
        QCOMPARE(set.vector(), (IdVector {1, 3, 5}));
        QVERIFY(set.contains(1));
        QVERIFY(set.contains(5));
        QVERIFY(!set.contains(4));
        QVERIFY(!set.contains(6));
        QVERIFY(!FlatSet<qint64>().contains(0));

        FlatSet<qint64> empty;
        empty.remove(1);
        empty.insert(2);
        QCOMPARE(empty.vector(), IdVector {2});
    }

    void copiesAreIndependent()
    {
        FlatSet<qint64> a(IdVector {1, 2});
        FlatSet<qint64> b = a;
        // Each side changes after the copy, so storage shared between them would show in one of
        // the two results.
        b.insert(3);
        a.remove(1);
        QCOMPARE(a.vector(), IdVector {2});
        QCOMPARE(b.vector(), (IdVector {1, 2, 3}));
    }

    void lowerBound_data()
    {
        QTest::addColumn<IdVector>("values");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("position");
        // 4 is absent, so the result is the first larger value, 5, at index 2. For 6 there is none
        // and the result is the end, which must not be dereferenced.
        QTest::newRow("between") << IdVector {1, 3, 5} << qint64(4) << 2;
        QTest::newRow("past the end") << IdVector {1, 3, 5} << qint64(6) << 3;
        QTest::newRow("equal") << IdVector {1, 3, 5} << qint64(3) << 1;
        QTest::newRow("before all") << IdVector {1, 3, 5} << qint64(-7) << 0;
        QTest::newRow("empty") << IdVector {} << qint64(1) << 0;
    }
    void lowerBound()
    {
        QFETCH(IdVector, values);
        QFETCH(qint64, value);
        QFETCH(int, position);
        // The const iterators do not detach the vector, so subtracting cbegin() afterwards still
        // refers to the same storage.
        const auto it = FlatSet<qint64>::lowerBound(values.cbegin(), values.cend(), value);
        QCOMPARE(int(it - values.cbegin()), position);
    }

    void entityIdRange_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("contained");
        QTest::newRow("first") << qint64(5) << true;
        QTest::newRow("inside") << qint64(7) << true;
        QTest::newRow("last") << qint64(9) << true;
        // Both bounds belong to the range: 5 and 9 are in, 4 and 10 are out.
        QTest::newRow("below") << qint64(4) << false;
        QTest::newRow("above") << qint64(10) << false;
    }
    void entityIdRange()
    {
        QFETCH(qint64, id);
        QFETCH(bool, contained);
        const EntityIdRange range(5, 9);
        QVERIFY(!range.isNull());
        QCOMPARE(range.contains(id), contained);
    }

    void entityIdRangeNullAndText()
    {
        const EntityIdRange null;
        QVERIFY(null.isNull());
        QCOMPARE(null.firstEntityId(), 0);
        QCOMPARE(null.lastEntityId(), 0);
        // Only the bounds are looked at.
        QVERIFY(null.contains(0));
        // A default range has both bounds at 0 and therefore contains 0, so code for which 0 is no
        // valid id has to ask isNull() first.
        QVERIFY(!null.contains(1));
        QCOMPARE(null.toString(), QStringLiteral("EntityIdRange[Null]"));
        QCOMPARE(EntityIdRange(5, 9).toString(), QStringLiteral("EntityIdRange[5..9]"));
        QCOMPARE(EntityIdRange(-3, -1).toString(), QStringLiteral("EntityIdRange[-3..-1]"));
    }
};

TOLVAR_TEST_CLASS(IdSetsTest)
#include "tst_id_sets.moc"
