/*
 * Checks NetworkMessageUtil, which turns collections into the bytes carried inside messages and
 * back. Two kinds of layout occur: lists of tagged elements, which can be nested in each other as
 * byte elements, and bare fixed-size records for the id to id and presence maps. Rows name a
 * collection by a string; readAs picks the type and reads into a value that already holds
 * something, and textOf makes the result comparable. That shows whether a reader replaced the old
 * content or left it alone after a failure.
 */
#include "client_server_protocol/impl/network_message_util.h"
#include "element_rows.h"
#include "entity_samples.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QStringList>
#include <QTest>
#include <QtEndian>

using namespace client_server_protocol_impl;
using protocol_test::Elements;
namespace samples = protocol_samples;

namespace {

using IdToBytesMap = QMap<qint64, QByteArray>;
using PresenceMap = QMap<qint64, PresenceStatus>;

// A QMap is walked in ascending key order, so the text does not depend on the order of insertion.
// Values are shown in hex, and an empty one leaves nothing after the colon: "IdToBytes[3:a1b2,
// 5:]".
QString textOf(const IdToBytesMap &map)
{
    QStringList entries;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        entries << QString::number(it.key()) + QLatin1Char(':') + QString::fromLatin1(it.value().toHex());
    return QStringLiteral("IdToBytes[") + entries.join(QLatin1String(", ")) + QLatin1Char(']');
}

QString textOf(const PresenceMap &map)
{
    QStringList entries;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        entries << QString::number(it.key()) + QLatin1Char(':') + it.value().name();
    return QStringLiteral("Presence[") + entries.join(QLatin1String(", ")) + QLatin1Char(']');
}

QString textOf(const EntityIdToLastModifiedMap &map)
{
    return map.toString();
}

QString textOf(const EntityPageList &pages)
{
    return pages.toString();
}

// Borrows the text of a list with this one page, so a page and a page list are compared in the
// same form.
QString textOf(const EntityPage &page)
{
    return EntityPageList({page}).toString();
}

QString textOf(const UserToRoomRelationList &relations)
{
    return relations.toString();
}

// The null flag is put in front so that a comparison of texts also covers it.
QString textOf(const UserToRoomRelation &relation)
{
    return QLatin1String(relation.isNull() ? "null=true " : "null=false ")
           + UserToRoomRelationList({relation}).toString();
}

// The chart's own text gives only sizes.
QString textOf(const UsersToRoomsChart &chart)
{
    // The pairs and relations are copied into collections that print their entries, so two charts
    // with equal sizes but different content get different texts.
    return chart.toString() + QLatin1Char(' ') + EntityIdToLastModifiedMap(chart.userIdToLastModifiedPairs()).toString()
           + QLatin1Char(' ') + EntityIdToLastModifiedMap(chart.roomIdToLastModifiedPairs()).toString()
           + QLatin1Char(' ') + chart.userToRoomRelations().values().toString();
}

// What a reader left in a collection that held something before.
struct ReadOutcome {
    bool ok = false;
    QString text;
    // The text of the value before the read; after a refused read, text has to equal it.
    QString startText;
};

// Reads into a copy of start, so the target is never empty at the outset. A reader that merged
// instead of replacing, or that wrote before it had checked everything, would show in the text.
template <typename T>
ReadOutcome readInto(const QByteArray &bytes, const T &start)
{
    T value = start;
    const bool ok = NetworkMessageUtil::fromByteArray(bytes, &value);
    return ReadOutcome {ok, textOf(value), textOf(start)};
}

// The relation of user 42 is given before that of user 41 on purpose: the chart row in layouts
// expects the written bytes with 41 first.
UsersToRoomsChart sampleChart()
{
    return UsersToRoomsChart(41, {{41, 1000}, {42, 2000}}, {{7, 3000}},
                             UserToRoomRelationMap({samples::relation(42, 7), samples::relation(41, 7)}));
}

// Picks the target type by the name used in the data rows. Each start value holds at least one
// entry, so replaced and untouched content can be told apart.
ReadOutcome readAs(const QString &collection, const QByteArray &bytes)
{
    if (collection == QLatin1String("IdToBytes"))
        return readInto(bytes, IdToBytesMap {{1, QByteArray("x")}});
    if (collection == QLatin1String("IdToId"))
        return readInto(bytes, EntityIdToLastModifiedMap({{1, 2}}));
    if (collection == QLatin1String("Presence"))
        return readInto(bytes, PresenceMap {{1, PresenceStatus::Away}});
    if (collection == QLatin1String("Page"))
        return readInto(bytes, EntityPage(1, 2, QByteArray("c")));
    if (collection == QLatin1String("PageList"))
        return readInto(bytes, EntityPageList({EntityPage(1, 2, QByteArray("c"))}));
    if (collection == QLatin1String("Relation"))
        return readInto(bytes, samples::relation(1, 2));
    if (collection == QLatin1String("RelationList"))
        return readInto(bytes, UserToRoomRelationList({samples::relation(1, 2)}));
    if (collection == QLatin1String("Chart"))
        return readInto(bytes, sampleChart());
    // A misspelt name in a row ends the run here instead of passing as a failed read.
    qFatal("no reader %s", qPrintable(collection));
    return ReadOutcome();
}

// The bytes that the collection read from `bytes` writes; "refused" when
// the reader refuses them.
template <typename T>
QByteArray writtenAgain(const QByteArray &bytes)
{
    // Starts from a default value, unlike readInto, so the output can hold only what came from the
    // bytes.
    T value;
    if (!NetworkMessageUtil::fromByteArray(bytes, &value))
        return QByteArray("refused");
    return NetworkMessageUtil::toByteArray(value);
}

QByteArray writtenAgain(const QString &collection, const QByteArray &bytes)
{
    if (collection == QLatin1String("IdToBytes"))
        return writtenAgain<IdToBytesMap>(bytes);
    if (collection == QLatin1String("IdToId"))
        return writtenAgain<EntityIdToLastModifiedMap>(bytes);
    if (collection == QLatin1String("Presence"))
        return writtenAgain<PresenceMap>(bytes);
    if (collection == QLatin1String("PageList"))
        return writtenAgain<EntityPageList>(bytes);
    if (collection == QLatin1String("RelationList"))
        return writtenAgain<UserToRoomRelationList>(bytes);
    // Every remaining name is taken for a chart. Page and Relation have no branch of their own, so
    // their rows in layouts must not be marked canonical.
    return writtenAgain<UsersToRoomsChart>(bytes);
}

// The 16-byte records of an id to id map, in the order given.
QByteArray idToIdRecords(const QList<QPair<qint64, qint64>> &records)
{
    QByteArray bytes;
    for (const auto &record : records) {
        // One record is two 8-byte integers, the key at offset 0 and the value at offset 8.
        char raw[16];
        // Written little-endian on any host: 1000 becomes e8 03 followed by six zero bytes.
        qToLittleEndian<qint64>(record.first, raw);
        qToLittleEndian<qint64>(record.second, raw + 8);
        // The length is passed because the records contain zero bytes, at which a plain C string
        // would end.
        bytes.append(raw, 16);
    }
    return bytes;
}

// Gives the line logged for a list that parses but does not fit. The bytes are parsed again to get
// the list's text, so they must form a valid element list.
QString wrongArgs(const QByteArray &listBytes)
{
    return QStringLiteral("Wrong args: \"%1\"").arg(protocol_test::args(listBytes).toString());
}

const QString CannotCreateArgs = QStringLiteral("Cannot create args");
// The explicit length matters: taken as a C string, this literal would give an empty array, which
// is a valid list without elements and not a broken one.
const QByteArray NotAList("\x00", 1);

// Spells a reader's signature as it stands in the function name of a log record. The closing "*)"
// keeps EntityPage from matching the reader of EntityPageList.
QString signature(const QString &parameter)
{
    return QStringLiteral("client_server_protocol_impl::NetworkMessageUtil::fromByteArray(const QByteArray&, %1*)")
        .arg(parameter);
}

const QString PageListReader = signature(QStringLiteral("EntityPageList"));
const QString PageReader = signature(QStringLiteral("EntityPage"));
const QString RelationListReader = signature(QStringLiteral("UserToRoomRelationList"));
const QString RelationReader = signature(QStringLiteral("UserToRoomRelation"));
const QString ChartReader = signature(QStringLiteral("UsersToRoomsChart"));
const QString IdToIdReader = signature(QStringLiteral("EntityIdToLastModifiedMap"));
// The alias and qint64 do not survive in a function's signature text, so the map is spelt with the
// underlying types.
const QString IdToBytesReader = signature(QStringLiteral("QMap<long long int, QByteArray>"));
// A value of the wrong type in an id to bytes list is logged by fromArgs, while an odd number of
// elements in the bytes is logged by fromByteArray, so two names are needed.
const QString IdToBytesArgsReader = QStringLiteral(
    "client_server_protocol_impl::NetworkMessageUtil::fromArgs(const ArgList&, QMap<long long int, QByteArray>*)");

} // namespace

class NetworkMessageUtilTest : public QObject {
    Q_OBJECT

private slots:
    void emptyCollections_data()
    {
        QTest::addColumn<QString>("collection");
        QTest::addColumn<bool>("ok");
        // These are sequences of entries, so no bytes simply mean no entries.
        for (const char *name : {"IdToBytes", "IdToId", "Presence", "PageList", "RelationList"})
            QTest::newRow(name) << name << true;
        // These need a fixed set of elements, so an empty list is an error for them.
        for (const char *name : {"Page", "Relation", "Chart"})
            QTest::newRow(name) << name << false;
    }
    void emptyCollections()
    {
        QFETCH(QString, collection);
        QFETCH(bool, ok);
        test_support::LogCapture capture;
        const ReadOutcome outcome = readAs(collection, QByteArray());
        QCOMPARE(outcome.ok, ok);
        if (ok) {
            // The start value held an entry, so an empty text proves that a successful read
            // cleared it.
            QVERIFY(outcome.text.endsWith(QLatin1String("[]")));
            QCOMPARE(capture.records().size(), 0);
        } else {
            QCOMPARE(outcome.text, outcome.startText);
            QCOMPARE(capture.messages(), QStringList {QStringLiteral("Wrong args: \"ArgList[]\"")});
        }
    }

    void emptyCollectionsWriteNothing()
    {
        // No entries give no bytes at all, with neither a count nor a header; emptyCollections
        // reads that same form.
        QCOMPARE(NetworkMessageUtil::toByteArray(IdToBytesMap()), QByteArray());
        QCOMPARE(NetworkMessageUtil::toByteArray(EntityIdToLastModifiedMap()), QByteArray());
        QCOMPARE(NetworkMessageUtil::toByteArray(PresenceMap()), QByteArray());
        QCOMPARE(NetworkMessageUtil::toByteArray(EntityPageList()), QByteArray());
        QCOMPARE(NetworkMessageUtil::toByteArray(UserToRoomRelationList()), QByteArray());
        // The null chart still has its four elements.
        QCOMPARE(NetworkMessageUtil::toByteArray(UsersToRoomsChart()),
                 QByteArray(Elements().int64(0).bytes(QByteArray()).bytes(QByteArray()).bytes(QByteArray())));
    }

    // Bytes laid out by hand from the record tables; each reads to the text
    // and, where `canonical`, writes back to the same bytes.
    void layouts_data()
    {
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("canonical");
        QTest::addColumn<QStringList>("lines");

        const QByteArray checksum3 = QByteArray::fromHex("a1b2");
        // Ids and byte values alternate without a count. An empty value is still an element of its
        // own and keeps the pairs in step.
        QTest::newRow("id to bytes") << "IdToBytes"
                                     << QByteArray(Elements().int64(3).bytes(checksum3).int64(5).bytes(QByteArray()))
                                     << "IdToBytes[3:a1b2, 5:]" << true << QStringList();
        // The later value wins: key 5 first gets "a" and ends with "c", hex 63. Writing back would
        // give two entries instead of three, hence not canonical.
        QTest::newRow("id to bytes: a key again replaces")
            << "IdToBytes" << QByteArray(Elements().int64(5).bytes("a").int64(3).bytes("b").int64(5).bytes("c"))
            << "IdToBytes[3:62, 5:63]" << false << QStringList();

        // Two records of 16 bytes with no tags between them. Values are signed, so eight ff bytes
        // read as -1.
        QTest::newRow("id to id: 32 bytes") << "IdToId"
                                            << QByteArray::fromHex("0300000000000000"
                                                                   "e803000000000000"
                                                                   "0001000000000000"
                                                                   "ffffffffffffffff")
                                            << "EntityIdToLastModifiedMap[3:1000, 256:-1]" << true << QStringList();
        // Here the first record wins, the reverse of the id to bytes map: key 9 keeps 1, and the
        // later 3 is dropped.
        QTest::newRow("id to id: a key twice keeps the first record")
            << "IdToId" << idToIdRecords({{9, 1}, {4, 2}, {9, 3}}) << "EntityIdToLastModifiedMap[4:2, 9:1]" << false
            << QStringList();
        // Any order of records is accepted, but the map sorts them, so the writer would put 10
        // first and the bytes would differ.
        QTest::newRow("id to id: descending records")
            << "IdToId" << idToIdRecords({{30, 3}, {20, 2}, {10, 1}}) << "EntityIdToLastModifiedMap[10:1, 20:2, 30:3]"
            << false << QStringList();

        // A presence record is 9 bytes, an id and a status byte. These 17 bytes hold one record
        // for id 42; the 8 left over are too few for another and are dropped without a log line.
        QTest::newRow("presence: 17 bytes") << "Presence"
                                            << QByteArray::fromHex("2a00000000000000"
                                                                   "02"
                                                                   "0b00000000000000")
                                            << "Presence[42:Available]" << false << QStringList();
        // Exactly two records, in ascending order of id, so they are written back unchanged.
        QTest::newRow("presence: 18 bytes") << "Presence"
                                            << QByteArray::fromHex("0300000000000000"
                                                                   "07"
                                                                   "2a00000000000000"
                                                                   "05")
                                            << "Presence[3:BusyMeeting, 42:BusyWorking]" << true << QStringList();
        // An unknown status does not fail the read. It is logged and the entry stays in the map
        // with Undefined.
        QTest::newRow("presence: status 4")
            << "Presence"
            << QByteArray::fromHex("2a00000000000000"
                                   "04")
            << "Presence[42:Undefined]" << false << QStringList {"Unexpected intValue: 4"};
        // Less than one record is a successful read of nothing, whereas the id to id reader
        // refuses the same 8 bytes.
        QTest::newRow("presence: 8 bytes")
            << "Presence" << QByteArray(8, '\x01') << "Presence[]" << false << QStringList();

        const QByteArray page = samples::pageForm(1, 10, QByteArray::fromHex("0f0e"));
        // Elements past the three that a page needs are not an error, but they are lost, so the
        // bytes could not be written back.
        QTest::newRow("page: a fourth element is ignored")
            << "Page" << QByteArray(Elements().int64(1).int64(10).bytes(QByteArray::fromHex("0f0e")).int32(4))
            << "EntityPageList[{1-10:0f0e}]" << false << QStringList();
        // Each page is an element list of its own, packed as one byte element of the outer list.
        // The second page has an empty checksum and prints as 11-11 with nothing after the colon.
        QTest::newRow("page list") << "PageList" << samples::listForm({page, samples::pageForm(11, 11, QByteArray())})
                                   << "EntityPageList[{1-10:0f0e}, {11-11:}]" << true << QStringList();

        const UserToRoomRelation relation = samples::relation(42, 7);
        // Not marked canonical, because writtenAgain has no branch for a single relation.
        QTest::newRow("relation") << "Relation" << samples::relationForm(relation)
                                  << "null=false " + UserToRoomRelationList({relation}).toString() << false
                                  << QStringList();
        // The writer does not look at the null flag.
        QTest::newRow("relation list")
            << "RelationList"
            << samples::listForm({samples::relationForm(relation), samples::relationForm(UserToRoomRelation())})
            << UserToRoomRelationList({relation, UserToRoomRelation(0, 0, UserToRoomRelationProperties())}).toString()
            << true << QStringList();

        const UsersToRoomsChart chart = sampleChart();
        // The three collections are nested as byte elements after the user id 41. The relations
        // stand in key order, 41 before 42, although sampleChart gives them the other way round.
        QTest::newRow("chart") << "Chart"
                               << QByteArray(
                                      Elements()
                                          .int64(41)
                                          .bytes(idToIdRecords({{41, 1000}, {42, 2000}}))
                                          .bytes(idToIdRecords({{7, 3000}}))
                                          .bytes(samples::listForm({samples::relationForm(samples::relation(41, 7)),
                                                                    samples::relationForm(samples::relation(42, 7))})))
                               << textOf(chart) << true << QStringList();
    }
    void layouts()
    {
        QFETCH(QString, collection);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(bool, canonical);
        QFETCH(QStringList, lines);
        test_support::LogCapture capture;
        const ReadOutcome outcome = readAs(collection, bytes);
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.text, text);
        QCOMPARE(capture.messages(), lines);
        // The remaining rows are read correctly but would be written in another form, or have no
        // branch in writtenAgain.
        if (!canonical)
            return;
        QCOMPARE(writtenAgain(collection, bytes), bytes);
    }

    // Writers lay out the entries by key, whatever order they were built in.
    void writersFollowTheKeys()
    {
        // Key 5 goes in first, so ascending output can only come from the map's own order.
        IdToBytesMap map;
        map.insert(5, QByteArray::fromHex("05"));
        map.insert(3, QByteArray::fromHex("03"));
        QCOMPARE(
            NetworkMessageUtil::toByteArray(map),
            QByteArray(Elements().int64(3).bytes(QByteArray::fromHex("03")).int64(5).bytes(QByteArray::fromHex("05"))));
        QCOMPARE(NetworkMessageUtil::toByteArray(EntityIdToLastModifiedMap({{20, 2}, {10, 1}})),
                 idToIdRecords({{10, 1}, {20, 2}}));
        // Keys are ordered as signed numbers: -1 comes before 9, although its bytes are all ff.
        QCOMPARE(
            NetworkMessageUtil::toByteArray(PresenceMap {{9, PresenceStatus::Sleeping}, {-1, PresenceStatus::Offline}}),
            QByteArray::fromHex("ffffffffffffffff"
                                "01"
                                "0900000000000000"
                                "06"));
        // A page list has no keys to sort by, so the pages stay as given, 11-20 before 1-10.
        const EntityPageList pages({EntityPage(11, 20, QByteArray("b")), EntityPage(1, 10, QByteArray("a"))});
        QCOMPARE(NetworkMessageUtil::toByteArray(pages),
                 samples::listForm({samples::pageForm(11, 20, "b"), samples::pageForm(1, 10, "a")}));
    }

    void readerFailures_data()
    {
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("functions");

        // The readers that parse an element list. The id to id and presence maps are absent
        // because they take bare records, for which this failure does not exist.
        const QList<QPair<const char *, QString>> readers = {
            {"IdToBytes", IdToBytesReader},       {"Page", PageReader},
            {"PageList", PageListReader},         {"Relation", RelationReader},
            {"RelationList", RelationListReader}, {"Chart", ChartReader}};
        for (const auto &reader : readers)
            QTest::addRow("%s: not an element list", reader.first)
                << reader.first << NotAList << QStringList {CannotCreateArgs} << QStringList {reader.second};

        // The last id has no value, so the pairs do not come out even.
        const QByteArray three = Elements().int64(3).bytes("a").int64(5);
        QTest::newRow("id to bytes: three elements")
            << "IdToBytes" << three << QStringList {wrongArgs(three)} << QStringList {IdToBytesReader};
        // The count is right and only the type of the value is wrong, which is found one step
        // later, in fromArgs.
        const QByteArray stringValue = Elements().int64(3).string(QStringLiteral("a"));
        QTest::newRow("id to bytes: String value")
            << "IdToBytes" << stringValue << QStringList {wrongArgs(stringValue)} << QStringList {IdToBytesArgsReader};

        // None of these lengths is a multiple of 16: 24 is one record and a half. The reader
        // refuses them outright instead of using the whole records.
        for (const int length : {8, 24, 40})
            QTest::addRow("id to id: %d bytes", length)
                << "IdToId" << QByteArray(length, '\x01')
                << QStringList {QStringLiteral("Invalid byteArray.length(): %1").arg(length)}
                << QStringList {IdToIdReader};

        const QByteArray page = samples::pageForm(1, 10, QByteArray("a"));
        // The first page is good, so this also shows that a page read before the fault does not
        // reach the target.
        const QByteArray secondIsInt64 = Elements().bytes(page).int64(2);
        QTest::newRow("page list: Int64 second element")
            << "PageList" << secondIsInt64 << QStringList {wrongArgs(secondIsInt64)} << QStringList {PageListReader};
        // A fault inside a page is logged twice: first by the page reader with the inner list,
        // then by the list reader with the whole one.
        const QByteArray shortPage = Elements().int64(1).int64(10);
        const QByteArray withShortPage = Elements().bytes(page).bytes(shortPage);
        QTest::newRow("page list: two-element page")
            << "PageList" << withShortPage << QStringList {wrongArgs(shortPage), wrongArgs(withShortPage)}
            << QStringList {PageReader, PageListReader};
        const QByteArray stringChecksum = Elements().int64(1).int64(10).string(QStringLiteral("a"));
        QTest::newRow("page: String checksum")
            << "Page" << stringChecksum << QStringList {wrongArgs(stringChecksum)} << QStringList {PageReader};

        // The room id 2 would fit in an Int8, but the reader goes by the type of the element and
        // does not widen it.
        const QByteArray int8Room = Elements().int64(1).int8(2).bytes(QByteArray());
        const QByteArray withInt8Room = Elements().bytes(int8Room);
        QTest::newRow("relation list: Int8 room id")
            << "RelationList" << withInt8Room << QStringList {wrongArgs(int8Room), wrongArgs(withInt8Room)}
            << QStringList {RelationReader, RelationListReader};

        const QByteArray records = idToIdRecords({{7, 3000}});
        // The two id to id parts are valid, so the failure can only come from the last element.
        // The list reader reports it first, then the chart reader.
        const QByteArray notAListRelations = Elements().int64(41).bytes(records).bytes(records).bytes(NotAList);
        QTest::newRow("chart: relations not a list")
            << "Chart" << notAListRelations << QStringList {CannotCreateArgs, wrongArgs(notAListRelations)}
            << QStringList {RelationListReader, ChartReader};
        // Empty bytes are a valid relation list, so the 8-byte room pairs are the only fault.
        const QByteArray badRoomPairs =
            Elements().int64(41).bytes(records).bytes(QByteArray(8, 'x')).bytes(QByteArray());
        QTest::newRow("chart: 8-byte room pairs")
            << "Chart" << badRoomPairs
            << QStringList {QStringLiteral("Invalid byteArray.length(): 8"), wrongArgs(badRoomPairs)}
            << QStringList {IdToIdReader, ChartReader};
        // A chart without relations still has to carry an empty fourth element; leaving it out is
        // refused.
        const QByteArray threeElements = Elements().int64(41).bytes(records).bytes(records);
        QTest::newRow("chart: three elements")
            << "Chart" << threeElements << QStringList {wrongArgs(threeElements)} << QStringList {ChartReader};
    }
    void readerFailures()
    {
        QFETCH(QString, collection);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, functions);
        test_support::LogCapture capture;
        const ReadOutcome outcome = readAs(collection, bytes);
        QVERIFY(!outcome.ok);
        // A failed read must leave the target as it was, even when some entries had already been
        // read.
        QCOMPARE(outcome.text, outcome.startText);
        QCOMPARE(capture.messages(), lines);
        // lines and functions run in parallel, so each row needs as many of one as of the other.
        // The comparison above has already ended the test if the number of messages differs, which
        // keeps the index in range.
        for (int i = 0; i < lines.size(); ++i) {
            const test_support::CapturedLog record = capture.records().at(i);
            QCOMPARE(record.type, QtCriticalMsg);
            // Qt gives this category to messages logged with plain qCritical.
            QCOMPARE(record.category, QStringLiteral("default"));
            // File, function and line come from Qt's log context, which release builds leave empty
            // unless QT_MESSAGELOGCONTEXT is defined.
            QVERIFY2(record.file.endsWith(QLatin1String("client_server_protocol/impl/network_message_util.cpp")),
                     qPrintable(record.file));
            QVERIFY2(record.function.contains(functions.at(i)), qPrintable(record.function));
            QVERIFY(record.line > 0);
        }
    }

    void idToBytesFromParsedArgs()
    {
        // The entry under key 1 has to be gone after the read; 79 in the expected text is the hex
        // form of "y".
        IdToBytesMap map {{1, QByteArray("x")}};
        QVERIFY(NetworkMessageUtil::fromArgs(Elements().int64(8).bytes("y").list(), &map));
        QCOMPARE(textOf(map), QStringLiteral("IdToBytes[8:79]"));
        test_support::LogCapture capture;
        // A third element without a value makes the list uneven. The map must keep 8:79 from the
        // read before, and nothing of this list.
        const ArgList odd = Elements().int64(8).bytes("y").int64(9).list();
        QVERIFY(!NetworkMessageUtil::fromArgs(odd, &map));
        QCOMPARE(textOf(map), QStringLiteral("IdToBytes[8:79]"));
        QCOMPARE(capture.messages(), QStringList {wrongArgs(odd.toByteArray())});
    }
};

TOLVAR_TEST_CLASS(NetworkMessageUtilTest)
#include "tst_network_message_util.moc"
