/*
 * Checks how a DiscussionChart, an index of one room's top-level messages, replies and creation
 * times, changes as messages are inserted and deleted, and how it travels to and from bytes. The
 * helpers build messages and empty charts, turn a chart into one line of text, and assemble
 * expected bytes with ArgList instead of the serializer, so the layout is checked against a second
 * source. Charts gain content through insert calls or by reading bytes. Where log output matters,
 * a LogCapture is started before the calls and its lines are compared exactly.
 */
#include "persistent_data_entities/discussion_chart.h"
#include "persistent_data_entities/discussion_chart_serializer.h"
#include "persistent_data_entities/text_message.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/arg_list.h"

#include <QTest>

using IdVector = QVector<qint64>;
using Times = QMap<qint64, qint64>;

namespace {

// The creation time is derived from the id, so a test can predict it: message 101 gets 1010. A
// parentId of 0 makes the message top-level.
TextMessage message(qint64 id, qint64 parentId, qint64 roomId = 10)
{
    return TextMessage(id, 1, roomId, parentId, TextMessageType::Regular, TextMarkupType::TextPlain,
                       QStringLiteral("t"), TextMessageProperties(), id * 10, id * 10);
}

DiscussionChart emptyChart(qint64 roomId = 10)
{
    return DiscussionChart(roomId, {}, {}, {});
}

// "top={100} disc={100:{101}} times={100:1000,101:1010}"
QString describe(const DiscussionChart &chart)
{
    // FlatSet keeps its ids ascending and QMap iterates by ascending key, so the text does not
    // depend on the order of the operations.
    auto ids = [](const FlatSet<qint64> &set) {
        QStringList items;
        for (qint64 id : set)
            items.append(QString::number(id));
        return QLatin1Char('{') + items.join(QLatin1Char(',')) + QLatin1Char('}');
    };
    QStringList discussions;
    for (auto it = chart.discussionTextMessageIds().cbegin(); it != chart.discussionTextMessageIds().cend(); ++it)
        discussions.append(QString::number(it.key()) + QLatin1Char(':') + ids(it.value()));
    QStringList times;
    for (auto it = chart.textMessageCreatedUtcMillis().cbegin(); it != chart.textMessageCreatedUtcMillis().cend(); ++it)
        times.append(QString::number(it.key()) + QLatin1Char(':') + QString::number(it.value()));
    return QStringLiteral("top=") + ids(chart.topLevelTextMessageIds()) + QStringLiteral(" disc={")
           + discussions.join(QLatin1Char(',')) + QStringLiteral("} times={") + times.join(QLatin1Char(','))
           + QLatin1Char('}');
}

// Lays the entries out flat as key, vector, key, vector: {{2, {5, 7}}} becomes the int64 2
// followed by the vector {5, 7}. Order and repeated keys are kept as given, which lets a test
// build input that a chart would not write.
QByteArray pairs(const QList<QPair<qint64, IdVector>> &entries)
{
    ArgList args;
    for (const auto &entry : entries) {
        args.appendInt64(entry.first);
        args.appendInt64Vector(entry.second);
    }
    return args.toByteArray();
}

// The four elements go in the order the reader expects: room id, top-level ids, discussions,
// times. The last two arrive already as bytes and are nested unopened, so a test can damage one of
// them while the outer list stays readable.
QByteArray chartBytes(qint64 roomId, const IdVector &top, const QByteArray &discussions, const QByteArray &times)
{
    ArgList args;
    args.appendInt64(roomId);
    args.appendInt64Vector(top);
    args.appendByteArray(discussions);
    args.appendByteArray(times);
    return args.toByteArray();
}

} // namespace

// Qt Test runs the private slots as tests and uses a slot with the _data suffix to fill the rows
// of its namesake. A Q_OBJECT class in a .cpp file needs the generated .moc included after it.
class DiscussionChartTest : public QObject {
    Q_OBJECT

private slots:
    void insertThenDelete_data()
    {
        QTest::addColumn<QStringList>("operations"); // "+id/parent" inserts, "-id/parent" deletes
        QTest::addColumn<QString>("expected");
        QTest::newRow("top-level") << QStringList {"+100/0"} << "top={100} disc={} times={100:1000}";
        QTest::newRow("reply") << QStringList {"+100/0", "+101/100"}
                               << "top={100} disc={100:{101}} times={100:1000,101:1010}";
        // Removing the last reply must remove key 100 too, not leave it with an empty set.
        QTest::newRow("reply deleted") << QStringList {"+100/0", "+101/100", "-101/100"}
                                       << "top={100} disc={} times={100:1000}";
        // Deleting message 100 takes away only its own id and time; the reply 101 and its time
        // stay under key 100.
        QTest::newRow("top-level deleted first keeps the discussion")
            << QStringList {"+100/0", "+101/100", "-100/0"} << "top={} disc={100:{101}} times={101:1010}";
        // As the database lists a reply whose parent is gone or in another
        // room: under the parent's id, which stays out of the top level.
        QTest::newRow("reply without its top-level message")
            << QStringList {"+101/100"} << "top={} disc={100:{101}} times={101:1010}";
        QTest::newRow("reply without its top-level message, then the message")
            << QStringList {"+101/100", "+100/0"} << "top={100} disc={100:{101}} times={100:1000,101:1010}";
        QTest::newRow("negative parent is top-level") << QStringList {"+5/-1"} << "top={5} disc={} times={5:50}";
        QTest::newRow("insert twice changes nothing more") << QStringList {"+100/0", "+101/100", "+101/100", "+100/0"}
                                                           << "top={100} disc={100:{101}} times={100:1000,101:1010}";
        QTest::newRow("delete of unknown messages")
            << QStringList {"+100/0", "-7/0", "-8/100", "-9/3"} << "top={100} disc={} times={100:1000}";
        QTest::newRow("two discussions") << QStringList {"+1/0", "+2/0", "+4/2", "+3/1", "+5/2", "-4/2"}
                                         << "top={1,2} disc={1:{3},2:{5}} times={1:10,2:20,3:30,5:50}";
    }
    void insertThenDelete()
    {
        QFETCH(QStringList, operations);
        QFETCH(QString, expected);
        test_support::LogCapture capture;
        DiscussionChart chart = emptyChart();
        for (const QString &operation : operations) {
            // Only the leading sign is cut off before splitting, so a negative parent survives:
            // "+5/-1" gives 5 and -1.
            const QStringList parts = operation.mid(1).split(QLatin1Char('/'));
            const TextMessage m = message(parts.at(0).toLongLong(), parts.at(1).toLongLong());
            if (operation.startsWith(QLatin1Char('+')))
                chart.onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(m);
            else
                chart.onTextMessageDeleted_usedByDiscussionChartCacheOnly(m);
        }
        QCOMPARE(describe(chart), expected);
        QVERIFY(capture.records().isEmpty());
        // Every end state must also survive a trip through bytes, including charts with replies
        // whose parent is not in the top level.
        QCOMPARE(DiscussionChart::fromByteArray(chart.toByteArray()), chart);
    }

    void lookups()
    {
        DiscussionChart chart = emptyChart();
        chart.onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(message(100, 0));
        chart.onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(message(101, 100));
        chart.onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(message(102, 100));
        QVERIFY(chart.hasDiscussion(100));
        QCOMPARE(chart.textMessageIdsInDiscussion(100).vector(), (IdVector {101, 102}));
        QVERIFY(!chart.hasDiscussion(101));
        QVERIFY(chart.textMessageIdsInDiscussion(55).isEmpty());
        // One of two replies goes, so the discussion remains; it ends with the second deletion.
        chart.onTextMessageDeleted_usedByDiscussionChartCacheOnly(message(102, 100));
        QVERIFY(chart.hasDiscussion(100));
        chart.onTextMessageDeleted_usedByDiscussionChartCacheOnly(message(101, 100));
        QVERIFY(!chart.hasDiscussion(100));
    }

    void refusedChanges()
    {
        DiscussionChart chart = emptyChart();
        chart.onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(message(100, 0));
        const DiscussionChart before = chart;
        {
            test_support::LogCapture capture;
            chart.onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(message(200, 0, 11));
            // Message 100 is in the chart, so the room alone must be what stops this deletion.
            chart.onTextMessageDeleted_usedByDiscussionChartCacheOnly(message(100, 0, 11));
            QCOMPARE(capture.messages(), (QStringList {"Wrong roomId", "Wrong roomId"}));
            QCOMPARE(capture.records().first().type, QtCriticalMsg);
        }
        QCOMPARE(chart, before);

        DiscussionChart null;
        test_support::LogCapture capture;
        // A null chart refuses every change with its own line and stays null; an insert must not
        // turn it into a chart of room 0.
        null.onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(message(1, 0, 0));
        null.onTextMessageDeleted_usedByDiscussionChartCacheOnly(message(1, 0, 0));
        const QString line = QStringLiteral("The modifier method cannot be called on a null DiscussionChart.");
        QCOMPARE(capture.messages(), (QStringList {line, line}));
        QVERIFY(null.isNull());
        QVERIFY(null.topLevelTextMessageIds().isEmpty());
        QVERIFY(null.textMessageCreatedUtcMillis().isEmpty());
    }

    void byteForm()
    {
        QVERIFY(DiscussionChart().toByteArray().isEmpty());
        QVERIFY(DiscussionChart::fromByteArray(QByteArray()).isNull());

        // Messages go in as 2, 1, 7, 5, yet the expected bytes list ids ascending, so the byte
        // form does not depend on the order of arrival. The negative room id must be written and
        // read unchanged.
        DiscussionChart chart = emptyChart(-3);
        chart.onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(message(2, 0, -3));
        chart.onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(message(1, 0, -3));
        chart.onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(message(7, 2, -3));
        chart.onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(message(5, 2, -3));
        const QByteArray expected = chartBytes(-3, {1, 2}, pairs({{2, {5, 7}}}), [] {
            ArgList times;
            for (qint64 id : {1, 2, 5, 7}) {
                times.appendInt64(id);
                times.appendInt64(id * 10);
            }
            return times.toByteArray();
        }());
        QCOMPARE(chart.toByteArray(), expected);
        QCOMPARE(DiscussionChartSerializer::toByteArray(chart), expected);
        const DiscussionChart read = DiscussionChartSerializer::fromByteArray(expected);
        QVERIFY(!read.isNull());
        QCOMPARE(read, chart);

        // An empty chart writes its inner lists as zero bytes and stays not null.
        const QByteArray emptyBytes = emptyChart(4).toByteArray();
        QCOMPARE(emptyBytes, chartBytes(4, {}, QByteArray(), QByteArray()));
        QCOMPARE(DiscussionChart::fromByteArray(emptyBytes), emptyChart(4));
    }

    void readingNormalises()
    {
        // Top-level ids {5, 1, 5} must come out as {1, 5}. Key 3 occurs twice and key 1 has no
        // replies, neither of which the modifier methods produce.
        const QByteArray bytes = chartBytes(10, {5, 1, 5}, pairs({{3, {9, 8, 9}}, {1, {}}, {3, {4}}}), QByteArray());
        const DiscussionChart chart = DiscussionChart::fromByteArray(bytes);
        QCOMPARE(chart.topLevelTextMessageIds().vector(), (IdVector {1, 5}));
        QCOMPARE(chart.textMessageIdsInDiscussion(3).vector(), IdVector {4}); // a repeated key keeps its last set
        QVERIFY(chart.hasDiscussion(1)); // an empty set read from bytes stays until its next update
        DiscussionChart updated = chart;
        // Message 99 was never in discussion 1, but the deletion still finds that set empty and
        // drops the key.
        updated.onTextMessageDeleted_usedByDiscussionChartCacheOnly(message(99, 1));
        QVERIFY(!updated.hasDiscussion(1));
    }

    // Row names count elements from 1 while the log lines count indexes from 0, so "element 4
    // missing" goes with index 3.
    void damagedBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("element 3 not a list")
            << chartBytes(10, {1}, QByteArray("\xff", 1), QByteArray()) << "Cannot create ArgList from QByteArray";
        ArgList keyOnly;
        keyOnly.appendInt64(1);
        QTest::newRow("discussion key without its vector")
            << chartBytes(10, {1}, keyOnly.toByteArray(), QByteArray()) << "Cannot read QVector<qint64> by index 1";
        // The pair 1, 10 is complete; key 2 sits at index 2, so the missing time is reported at
        // index 3.
        ArgList timeKeyOnly;
        timeKeyOnly.appendInt64(1);
        timeKeyOnly.appendInt64(10);
        timeKeyOnly.appendInt64(2);
        QTest::newRow("time key without its time")
            << chartBytes(10, {1}, QByteArray(), timeKeyOnly.toByteArray()) << "Cannot read qint64 by index 3";
        ArgList threeElements;
        threeElements.appendInt64(10);
        threeElements.appendInt64Vector({1});
        threeElements.appendByteArray(QByteArray());
        QTest::newRow("element 4 missing") << threeElements.toByteArray() << "Cannot read QByteArray by index 3";
        // Elements are typed: an int32 10 is not accepted where an int64 is expected, even though
        // the number would fit.
        ArgList wrongRoom;
        wrongRoom.appendInt32(10);
        QTest::newRow("room id of another type") << wrongRoom.toByteArray() << "Cannot read qint64 by index 0";
        QTest::newRow("not an ArgList") << QByteArray("\x08\x01", 2) << "Cannot create ArgList from QByteArray";
    }
    void damagedBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, logLine);
        test_support::LogCapture capture;
        // A failure anywhere gives a null chart, not one filled up to the damaged element, and
        // logs exactly one line.
        QVERIFY(DiscussionChart::fromByteArray(bytes).isNull());
        QCOMPARE(capture.messages(), QStringList {logLine});
        QCOMPARE(capture.records().first().type, QtCriticalMsg);
    }

    // These overloads fill a map given by the caller and return whether that worked. On success
    // the old content is replaced, not merged; on failure the map keeps what it had.
    void mapReadersLeaveTheMapOnFailure()
    {
        QMap<qint64, FlatSet<qint64>> sets {{1, FlatSet<qint64> {2}}};
        {
            test_support::LogCapture capture;
            QVERIFY(!DiscussionChartSerializer::fromByteArray(QByteArray("\xff", 1), &sets));
        }
        QCOMPARE(sets.size(), 1);
        // Zero bytes are a valid empty list, so this read succeeds and clears the map.
        QVERIFY(DiscussionChartSerializer::fromByteArray(QByteArray(), &sets));
        QVERIFY(sets.isEmpty());

        Times times {{1, 2}};
        ArgList keyOnly;
        keyOnly.appendInt64(5);
        {
            test_support::LogCapture capture;
            QVERIFY(!DiscussionChartSerializer::fromByteArray(keyOnly.toByteArray(), &times));
        }
        QCOMPARE(times, (Times {{1, 2}}));
        // Key 5 comes twice and its last time, 51, wins; the earlier entry for key 1 is gone.
        ArgList good;
        good.appendInt64(5);
        good.appendInt64(50);
        good.appendInt64(5);
        good.appendInt64(51);
        QVERIFY(DiscussionChartSerializer::fromByteArray(good.toByteArray(), &times));
        QCOMPARE(times, (Times {{5, 51}}));
    }
};

TOLVAR_TEST_CLASS(DiscussionChartTest)
#include "tst_discussion_chart.moc"
