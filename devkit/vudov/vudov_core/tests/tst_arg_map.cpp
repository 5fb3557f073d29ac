/*
 * Pins down the byte form of ArgMap and its typed lookups, then the two little-endian helpers
 * ByteArrayWriter and ByteArrayReader. A map is stored as an ArgList of alternating Int16 keys and
 * byte arrays, where a byte array is itself an ArgList holding one value. The helpers build such
 * bytes by hand, so the tests can feed in duplicate keys and broken pairs that a map could not
 * produce itself.
 */
#include "test_support/test_registry.h"
#include "vudov_core/arg_map.h"
#include "vudov_core/byte_array_reader.h"
#include "vudov_core/byte_array_writer.h"

#include <QTest>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Keeps the order and the duplicates of the entries, which the tests need for input that an ArgMap
// would never write.
QByteArray pairs(const QList<QPair<qint16, QByteArray>> &entries)
{
    ArgList list;
    for (const auto &entry : entries) {
        list.appendInt16(entry.first);
        list.appendByteArray(entry.second);
    }
    return list.toByteArray();
}

// The stored form of a single Int32 value, as it goes inside a pair.
QByteArray one(qint32 value)
{
    ArgList list;
    list.appendInt32(value);
    return list.toByteArray();
}

} // namespace

class ArgMapTest : public QObject {
    Q_OBJECT

private slots:
    void storedForm()
    {
        ArgMap map;
        map.setInt8(2, 5);
        map.setBool(1, true);
        // Keys come out in ascending order although 2 was set first. For key 1: 04 tags the Int16
        // key 01 00, 18 tags a byte array of length 02 00 00 00, and its content 01 01 is a Bool
        // tag with the value true.
        const QByteArray expected = hex("04 01 00 18 02 00 00 00 01 01 04 02 00 18 02 00 00 00 02 05");
        QCOMPARE(map.toByteArray().toHex(' '), expected.toHex(' '));

        ArgMap read;
        QVERIFY(ArgMap::fromByteArray(expected, &read));
        QCOMPARE(read.getBool(1, false), true);
        QCOMPARE(read.getInt8(2, 0), qint8(5));
        QCOMPARE(read.toByteArray(), expected);

        ArgMap empty;
        QVERIFY(empty.toByteArray().isEmpty());
        // Gives the map content first, so the check shows that reading empty input succeeds and
        // clears what was there.
        read.setInt32(9, 9);
        QVERIFY(ArgMap::fromByteArray(QByteArray(), &read));
        QVERIFY(read.toByteArray().isEmpty());
    }

    void everyTypeRoundTrips()
    {
        ArgMap map;
        map.setBool(1, true);
        map.setInt8(2, -8);
        map.setInt32(3, -32);
        map.setInt64(4, -64);
        map.setInt64Vector(5, {1, 2});
        map.setByteArray(6, "raw");
        map.setString(7, QStringLiteral("text"));
        map.setStringList(8, {QStringLiteral("a"), QStringLiteral("b")});
        ArgMap read;
        QVERIFY(ArgMap::fromByteArray(map.toByteArray(), &read));
        QCOMPARE(read.getBool(1, false), true);
        QCOMPARE(read.getInt8(2, 0), qint8(-8));
        QCOMPARE(read.getInt32(3, 0), -32);
        QCOMPARE(read.getInt64(4, 0), qint64(-64));
        QCOMPARE(read.getInt64Vector(5, {}), (QVector<qint64> {1, 2}));
        QCOMPARE(read.getByteArray(6, {}), QByteArray("raw"));
        QCOMPARE(read.getString(7, {}), QStringLiteral("text"));
        QCOMPARE(read.getStringList(8, {}), (QStringList {QStringLiteral("a"), QStringLiteral("b")}));

        // Absent keys and other types give the caller's default.
        QCOMPARE(read.getInt32(99, 17), 17);
        // Key 4 holds an Int64: there is no narrowing, even though -64 would fit.
        QCOMPARE(read.getInt32(4, 17), 17);
        QCOMPARE(read.getString(3, QStringLiteral("d")), QStringLiteral("d"));
        map.setInt32(4, 1); // replaces the Int64
        QCOMPARE(map.getInt64(4, 0), qint64(0));
        QCOMPARE(map.getInt32(4, 0), 1);
    }

    void invalidInput_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not a list") << hex("06 05");
        // A whole pair followed by a lone key 2, so three elements.
        QTest::newRow("odd count") << pairs({{1, one(1)}}) + hex("04 02 00");
        QTest::newRow("key not int16") << [] {
            ArgList l;
            l.appendInt32(1);
            l.appendByteArray(one(1));
            return l.toByteArray();
        }();
        QTest::newRow("value not byte array") << [] {
            ArgList l;
            l.appendInt16(1);
            l.appendInt32(1);
            return l.toByteArray();
        }();
        // An encoded list has no header or count, so joining two encodings gives a valid list of
        // two elements.
        QTest::newRow("value of two elements") << pairs({{1, one(1) + one(2)}});
        QTest::newRow("value of no element") << pairs({{1, QByteArray()}});
        QTest::newRow("value not a list") << pairs({{1, hex("17")}});
    }
    void invalidInput()
    {
        QFETCH(QByteArray, bytes);
        ArgMap map;
        // A failed read must leave the target as it was, so the map starts with a value that a
        // partial read would replace or add to.
        map.setInt32(1, 42);
        QVERIFY(!ArgMap::fromByteArray(bytes, &map));
        QCOMPARE(map.getInt32(1, 0), 42);
        QCOMPARE(map.toByteArray(), pairs({{1, one(42)}}));
    }

    void keysSortAndLastPairWins()
    {
        ArgMap map;
        // Key 3 occurs twice and the later value 33 stays; -1 sorts before 0 because keys compare
        // as signed numbers.
        QVERIFY(ArgMap::fromByteArray(pairs({{3, one(3)}, {0, one(0)}, {-1, one(-1)}, {3, one(33)}}), &map));
        QCOMPARE(map.getInt32(3, 0), 33);
        QCOMPARE(map.toByteArray(), pairs({{-1, one(-1)}, {0, one(0)}, {3, one(33)}}));
    }

    void byteArrayReader()
    {
        ByteArrayWriter writer;
        writer.writeInt8(-1);
        writer.writeInt16(0x0102);
        writer.writeInt64(-2);
        writer.writeBytes("xyz");
        QCOMPARE(writer.data(), hex("FF 0201 FEFFFFFFFFFFFFFF") + QByteArray("xyz"));

        const QByteArray data = hex("0201 0807060504030201 AABBCCDDEEFF11");
        ByteArrayReader reader(&data);
        // 2 + 8 + 7 bytes; the spaces in the hex text are not data.
        QCOMPARE(reader.bytesAvailable(), 17);
        QCOMPARE(reader.readUInt16(), quint16(0x0102));
        qint64 value = 0;
        QVERIFY(reader.tryReadInt64(&value));
        QCOMPARE(value, qint64(0x0102030405060708));
        // 7 bytes left: the 64-bit read fails and leaves them all.
        QCOMPARE(reader.readInt64(), qint64(0));
        // A value other than 0 shows that a failed try leaves the output variable alone.
        value = 5;
        QVERIFY(!reader.tryReadInt64(&value));
        QCOMPARE(value, qint64(5));
        QCOMPARE(reader.bytesAvailable(), 7);
        QCOMPARE(reader.readUInt16(), quint16(0xBBAA));
        QCOMPARE(reader.readUInt16(), quint16(0xDDCC));
        QCOMPARE(reader.readUInt16(), quint16(0xFFEE));
        // Three reads took 6 of the 7 bytes. The last one is too short for 16 bits, so it is
        // neither returned nor consumed.
        QCOMPARE(reader.readUInt16(), quint16(0));
        QCOMPARE(reader.bytesAvailable(), 1);

        const QByteArray empty;
        ByteArrayReader atEnd(&empty);
        QCOMPARE(atEnd.bytesAvailable(), 0);
        QCOMPARE(atEnd.readUInt16(), quint16(0));
        QCOMPARE(atEnd.bytesAvailable(), 0);
    }
};

TOLVAR_TEST_CLASS(ArgMapTest)
#include "tst_arg_map.moc"
