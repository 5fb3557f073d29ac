/*
 * Checks the ArgList byte encoding both ways: lists built with append calls are compared with
 * hand-written bytes, and bytes are parsed and read back through typed getters. An element is a
 * one-byte tag and a little-endian payload; those of variable size put a 32-bit count or length
 * first. Slots ending in _data supply the rows for the slot of the same name, which Qt Test runs
 * once per row. Refusal tests fill the output beforehand, so they can show that a failed parse or
 * get leaves it unchanged.
 */
#include "test_support/test_registry.h"
#include "vudov_core/arg_list.h"

#include <QTest>

#include <functional>

namespace {

// Spaces only group the digits for the reader; "02 07" and "0207" both give the two bytes 02 and
// 07.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A list holding Int8 7 wrapped in levels nested lists.
ArgList nestedList(int levels)
{
    // Zero levels gives the flat list 02 07. Each level puts a tag 16 and a 4-byte length in
    // front, so two levels encode as 16 07000000 16 02000000 02 07, which is 12 bytes.
    ArgList list;
    list.appendInt8(7);
    for (int i = 0; i < levels; ++i) {
        ArgList outer;
        outer.appendArgList(list);
        list = outer;
    }
    return list;
}

} // namespace

using ListBuilder = std::function<void(ArgList *)>;
// Lets a builder function be stored in a QVariant, which the test data table needs for its "build"
// column.
Q_DECLARE_METATYPE(ListBuilder)

class ArgListTest : public QObject {
    Q_OBJECT

private slots:
    // The byte forms that peers and stored blobs rely on, both ways.
    void encodesWorkedExamples_data()
    {
        QTest::addColumn<ListBuilder>("build");
        QTest::addColumn<QByteArray>("bytes");
        // Tag 06 is followed by 5 in four bytes, low byte first; tag 1A by the length 3 and the
        // letters.
        QTest::newRow("int32 and string") << ListBuilder([](ArgList *l) {
            l->appendInt32(5);
            l->appendString(QStringLiteral("abc"));
        }) << hex("06 05 00 00 00 1A 03 00 00 00 61 62 63");
        // 640 is 0x280 and 480 is 0x1E0, each stored as 32 bits: 80 02 00 00, then E0 01 00 00.
        QTest::newRow("size") << ListBuilder([](ArgList *l) { l->appendSize(QSize(640, 480)); })
                              << hex("1E 80 02 00 00 E0 01 00 00");
        QTest::newRow("int64 vector") << ListBuilder([](ArgList *l) {
            // The leading 2 counts elements, not bytes: sixteen payload bytes follow it.
            l->appendInt64Vector({1, 2});
        }) << hex("12 02 00 00 00 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00");
        QTest::newRow("string list") << ListBuilder([](ArgList *l) {
            // The list's count comes first, then each string with a length of its own.
            l->appendStringList({QStringLiteral("a"), QStringLiteral("bc")});
        }) << hex("1B 02 00 00 00 01 00 00 00 61 02 00 00 00 62 63");
        QTest::newRow("nested") << ListBuilder([](ArgList *l) {
            // A nested list is stored as the byte length of its encoding, here 2, and not as its
            // number of elements.
            ArgList inner;
            inner.appendInt8(7);
            l->appendArgList(inner);
        }) << hex("16 02 00 00 00 02 07");
        // -2 is 0xFFFE in two's complement, written low byte first.
        QTest::newRow("int16") << ListBuilder([](ArgList *l) { l->appendInt16(-2); }) << hex("04 FE FF");
        // 1.5 has the IEEE 754 bits 0x3FF8000000000000, so the exponent bytes come last.
        QTest::newRow("double") << ListBuilder([](ArgList *l) { l->appendDouble(1.5); })
                                << hex("0B 00 00 00 00 00 00 F8 3F");
        QTest::newRow("bool uint16 uint32 int64") << ListBuilder([](ArgList *l) {
            // UInt16 0xFFFE has the same payload as Int16 -2 in the row above; only the tag, 05
            // against 04, tells them apart.
            l->appendBool(true);
            l->appendBool(false);
            l->appendUInt16(0xFFFE);
            l->appendUInt32(0x80000001u);
            l->appendInt64(-2);
        }) << hex("01 01 01 00 05 FE FF 07 01 00 00 80 08 FE FF FF FF FF FF FF FF");
        QTest::newRow("int16 vector") << ListBuilder([](ArgList *l) {
            l->appendInt16Vector({1, -1});
        }) << hex("0E 02 00 00 00 01 00 FF FF");
        QTest::newRow("empty") << ListBuilder([](ArgList *) {}) << QByteArray();
        // A null string and an empty one encode alike, as the tag and a zero length. Each of the
        // five elements still takes 5 bytes, so empty values count as elements.
        QTest::newRow("empty payloads") << ListBuilder([](ArgList *l) {
            l->appendByteArray(QByteArray());
            l->appendString(QString());
            l->appendString(QStringLiteral(""));
            l->appendInt64Vector({});
            l->appendStringList({});
        }) << hex("18 00000000 1A 00000000 1A 00000000 12 00000000 1B 00000000");
    }
    void encodesWorkedExamples()
    {
        QFETCH(ListBuilder, build);
        QFETCH(QByteArray, bytes);
        ArgList built;
        build(&built);
        // Compared as hex text so that a failure prints readable bytes.
        QCOMPARE(built.toByteArray().toHex(' '), bytes.toHex(' '));

        ArgList decoded;
        // The way back: the parsed list must encode to the same bytes and print the same text as
        // the built one.
        QVERIFY(ArgList::fromByteArray(bytes, &decoded));
        QCOMPARE(decoded.count(), built.count());
        QCOMPARE(decoded.toByteArray(), bytes);
        QCOMPARE(decoded.toString(), built.toString());
    }

    void readsBackEveryAppendedType()
    {
        // The values are picked to expose a wrong width or sign: -300 does not fit 8 bits, -70000
        // does not fit 16, 4000000000 is above the signed 32-bit maximum and -5000000000 needs
        // more than 32 bits.
        ArgList list;
        list.appendBool(true);
        list.appendInt8(-7);
        list.appendInt16(-300);
        list.appendUInt16(65535);
        list.appendInt32(-70000);
        list.appendUInt32(4000000000u);
        list.appendInt64(-5000000000LL);
        list.appendDouble(-0.25);
        list.appendInt16Vector({3, -4});
        list.appendInt64Vector({Q_INT64_C(1) << 40});
        // The explicit length is needed because the data starts with a zero byte, where a plain C
        // string would end.
        list.appendByteArray(QByteArray("\x00\xff", 2));
        list.appendString(QStringLiteral("Grüße"));
        // The null string in the middle must keep its place in the list. QString compares null and
        // empty as equal, so the check below accepts either on reading.
        list.appendStringList({QStringLiteral("x"), QString(), QStringLiteral("ÿ")});
        list.appendSize(QSize(-1, 7));
        ArgList inner;
        inner.appendString(QStringLiteral("in"));
        list.appendArgList(inner);

        ArgList d;
        QVERIFY(ArgList::fromByteArray(list.toByteArray(), &d));
        // One element for each append call above, the nested list counting as one.
        QCOMPARE(d.count(), 15);
        bool b = false;
        qint8 i8 = 0;
        qint16 i16 = 0;
        quint16 u16 = 0;
        qint32 i32 = 0;
        quint32 u32 = 0;
        qint64 i64 = 0;
        double dbl = 0;
        QVector<qint16> v16;
        QVector<qint64> v64;
        QByteArray bytes;
        QString s;
        // Starts filled, so the comparison below also proves that the getter replaces the old
        // contents and does not append to them.
        QStringList sl {QStringLiteral("old")};
        QSize size;
        ArgList nested;
        QVERIFY(d.getBool(0, &b) && b);
        QVERIFY(d.getInt8(1, &i8) && i8 == -7);
        QVERIFY(d.getInt16(2, &i16) && i16 == -300);
        QVERIFY(d.getUInt16(3, &u16) && u16 == 65535);
        QVERIFY(d.getInt32(4, &i32) && i32 == -70000);
        QVERIFY(d.getUInt32(5, &u32) && u32 == 4000000000u);
        QVERIFY(d.getInt64(6, &i64) && i64 == -5000000000LL);
        QVERIFY(d.getDouble(7, &dbl) && dbl == -0.25);
        QVERIFY(d.getInt16Vector(8, &v16));
        QCOMPARE(v16, (QVector<qint16> {3, -4}));
        QVERIFY(d.getInt64Vector(9, &v64));
        QCOMPARE(v64, QVector<qint64> {Q_INT64_C(1) << 40});
        QVERIFY(d.getByteArray(10, &bytes));
        QCOMPARE(bytes, QByteArray("\x00\xff", 2));
        QVERIFY(d.getString(11, &s));
        QCOMPARE(s, QStringLiteral("Grüße"));
        QVERIFY(d.getStringList(12, &sl));
        QCOMPARE(sl, (QStringList {QStringLiteral("x"), QString(), QStringLiteral("ÿ")}));
        QVERIFY(d.getSize(13, &size));
        QCOMPARE(size, QSize(-1, 7));
        QVERIFY(d.getArgList(14, &nested));
        // The index starts again at 0, because the nested list is a complete ArgList of its own.
        QVERIFY(nested.getString(0, &s));
        QCOMPARE(s, QStringLiteral("in"));
    }

    // Tags 12..21 have no append operation; peers may still send them.
    void readsVectorsWrittenByPeers()
    {
        ArgList l;
        // The first two vectors hold the same bytes, 80 7F: read as signed they are -128 and 127,
        // as unsigned 128 and 127. The float and double rows are the IEEE bits of 1.5 and -1.5,
        // low byte first.
        QVERIFY(ArgList::fromByteArray(hex("0C 02000000 80 7F"
                                           "0D 02000000 80 7F"
                                           "0F 01000000 FFFF"
                                           "10 01000000 FFFFFFFF"
                                           "11 01000000 FFFFFFFF"
                                           "13 01000000 FFFFFFFFFFFFFFFF"
                                           "14 01000000 0000C03F"
                                           "15 01000000 000000000000F8BF"),
                                       &l));
        // Three old entries against two in the input: a getter that did not resize the vector
        // would fail the comparison.
        QVector<qint8> i8 {9, 9, 9};
        QVector<quint8> u8;
        QVector<quint16> u16;
        QVector<qint32> i32;
        QVector<quint32> u32;
        QVector<quint64> u64;
        QVector<float> f;
        QVector<double> d;
        QVERIFY(l.getInt8Vector(0, &i8));
        QCOMPARE(i8, (QVector<qint8> {-128, 127}));
        QVERIFY(l.getUInt8Vector(1, &u8));
        QCOMPARE(u8, (QVector<quint8> {128, 127}));
        QVERIFY(l.getUInt16Vector(2, &u16));
        QCOMPARE(u16, QVector<quint16> {65535});
        // Index 2 holds a UInt16 vector, and a getter for another element type must refuse it
        // instead of converting.
        QVERIFY(!l.getInt32Vector(2, &i32));
        QVERIFY(l.getInt32Vector(3, &i32));
        QCOMPARE(i32, QVector<qint32> {-1});
        QVERIFY(l.getUInt32Vector(4, &u32));
        QCOMPARE(u32, QVector<quint32> {0xFFFFFFFFu});
        QVERIFY(l.getUInt64Vector(5, &u64));
        QCOMPARE(u64, QVector<quint64> {~quint64(0)});
        QVERIFY(l.getFloatVector(6, &f));
        QCOMPARE(f, QVector<float> {1.5f});
        QVERIFY(l.getDoubleVector(7, &d));
        QCOMPARE(d, QVector<double> {-1.5});
    }

    void validation_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count"); // -1: invalid
        // An Int32 needs four payload bytes and only three are there.
        QTest::newRow("ends inside element") << hex("06 05 00 00") << -1;
        QTest::newRow("tag only") << hex("06") << -1;
        // The Int8 before it is complete, but one bad tag makes the whole input invalid; no
        // partial list is delivered.
        QTest::newRow("trailing tag 0") << hex("02 07 00") << -1;
        // From here to "rect f" the tags are refused for their type, even where a payload of zeros
        // follows.
        QTest::newRow("bit array") << hex("17") << -1;
        QTest::newRow("byte array list") << hex("19 00000000") << -1;
        QTest::newRow("point f") << hex("1D 0000000000000000") << -1;
        QTest::newRow("size f") << hex("1F 0000000000000000") << -1;
        QTest::newRow("line") << hex("20 0000000000000000") << -1;
        QTest::newRow("line f") << hex("21 0000000000000000") << -1;
        QTest::newRow("rect f") << hex("23 00000000000000000000000000000000") << -1;
        // Hex 24 is 36, one past the last tag value, RectF at 35.
        QTest::newRow("tag 36") << hex("24 00") << -1;
        QTest::newRow("tag ff") << hex("FF") << -1;
        // This row and the next four hold types that the parser takes even though the tests above
        // never append them.
        QTest::newRow("uint8") << hex("03 FF") << 1;
        QTest::newRow("uint64") << hex("09 0102030405060708") << 1;
        QTest::newRow("float") << hex("0A 0000C03F") << 1;
        QTest::newRow("point") << hex("1C 01000000 02000000") << 1;
        QTest::newRow("rect") << hex("22 01000000 02000000 03000000 04000000") << 1;
        QTest::newRow("accepted tags together") << hex("03 FF 09 0102030405060708 0A 0000C03F") << 3;
        // Lengths are signed 32-bit numbers, so FFFFFFFF is -1; the next two rows give the
        // smallest such number and -2.
        QTest::newRow("negative byte array length") << hex("18 FFFFFFFF") << -1;
        QTest::newRow("negative string length") << hex("1A 00000080") << -1;
        QTest::newRow("negative vector count") << hex("12 FEFFFFFF") << -1;
        QTest::newRow("byte array past end") << hex("18 03000000 6162") << -1;
        QTest::newRow("length field cut") << hex("18 030000") << -1;
        // Two Int16 values need four bytes, but two are left.
        QTest::newRow("vector count past end") << hex("0E 02000000 0100") << -1;
        // count * 8 exceeds 32 bits: a wrapped product would look small.
        QTest::newRow("vector product beyond 32 bits") << hex("12 00000020 00") << -1;
        // The largest signed count, 0x7FFFFFFF, times 8 bytes for each double does not fit 32
        // bits.
        QTest::newRow("vector count max") << hex("15 FFFFFF7F") << -1;
        // One byte follows a claimed length of 0x7FFFFFFF. Adding such a length to a position
        // could overflow a signed 32-bit sum, so the bounds check has to hold here too.
        QTest::newRow("byte array length max") << hex("18 FFFFFF7F 00") << -1;
        QTest::newRow("string list count 0") << hex("1B 00000000") << 1;
        // Unlike a vector, a string list with a negative count is accepted as one element;
        // payloadEdgeCases shows that it reads as an empty list.
        QTest::newRow("string list count negative") << hex("1B FFFFFFFF") << 1;
        // The first string is whole, the second is missing: the count must be matched by strings
        // really present.
        QTest::newRow("string list count past end") << hex("1B 02000000 01000000 61") << -1;
        // A single empty string is present for a count of 0x7FFFFFFF, so the parser must stop when
        // the input runs out.
        QTest::newRow("string list huge count") << hex("1B FFFFFF7F 00000000") << -1;
        QTest::newRow("string list negative length") << hex("1B 01000000 FFFFFFFF") << -1;
        QTest::newRow("string list length max") << hex("1B 01000000 FFFFFF7F 61") << -1;
        QTest::newRow("string list string past end") << hex("1B 01000000 05000000 6162") << -1;
        // The nested length is right here, so only a check of the nested bytes themselves can find
        // the refused tag 17.
        QTest::newRow("nested unknown tag") << hex("16 02000000 1700") << -1;
        QTest::newRow("nested cut element") << hex("16 02000000 0605") << -1;
        QTest::newRow("nested past end") << hex("16 05000000 0207") << -1;
        QTest::newRow("nested negative length") << hex("16 FFFFFFFF") << -1;
        QTest::newRow("nested length max") << hex("16 FFFFFF7F 0207") << -1;
        // An empty nested list is still one element of the outer list.
        QTest::newRow("nested empty") << hex("16 00000000") << 1;
    }
    void validation()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        ArgList out;
        // Gives the output one known element, so a refusal can be told from a parse that cleared
        // or changed the list.
        out.appendInt8(1);
        const QByteArray before = out.toByteArray();
        const bool ok = ArgList::fromByteArray(bytes, &out);
        QCOMPARE(ok, count >= 0);
        if (ok) {
            QCOMPARE(out.count(), count);
            // Accepted input must come back byte for byte, even the negative string list count.
            QCOMPARE(out.toByteArray(), bytes);
        } else {
            QCOMPARE(out.count(), 1);
            QCOMPARE(out.toByteArray(), before);
        }
    }

    void emptyInputIsEmptyList()
    {
        ArgList out;
        // Filled first: parsing empty input succeeds and must remove this element.
        out.appendInt8(1);
        QVERIFY(ArgList::fromByteArray(QByteArray(), &out));
        QCOMPARE(out.count(), 0);
        QVERIFY(out.toByteArray().isEmpty());
    }

    void nestingDepthIsBounded()
    {
        ArgList out;
        // Checks both sides of the limit: exactly MaxNestingDepth levels parse, one more is
        // refused.
        QVERIFY(ArgList::fromByteArray(nestedList(ArgList::MaxNestingDepth).toByteArray(), &out));
        QCOMPARE(out.count(), 1);
        QVERIFY(!ArgList::fromByteArray(nestedList(ArgList::MaxNestingDepth + 1).toByteArray(), &out));

        // getArgList decodes the nested bytes as a list of their own.
        const ArgList tooDeep = nestedList(ArgList::MaxNestingDepth + 2);
        ArgList inner;
        // Taking the nested list out removes one level, so MaxNestingDepth + 2 still leaves one
        // too many, while MaxNestingDepth + 1 below leaves just the number allowed.
        QVERIFY(!tooDeep.getArgList(0, &inner));
        // Printing must cope with a nested list that cannot be decoded: its text goes on with "("
        // where a decoded one has "[".
        QVERIFY(tooDeep.toString().startsWith(QStringLiteral("ArgList[ArgList(")));
        ArgList fits;
        QVERIFY(nestedList(ArgList::MaxNestingDepth + 1).getArgList(0, &fits));
        QCOMPARE(fits.count(), 1);
    }

    // 1 MiB of nested-list headers, each claiming the rest of the input.
    void rejectsMegabyteOfNestedHeaders()
    {
        // A header is a tag and a 4-byte length, so 2^20 / 5 gives 209715 headers in 1048575
        // bytes.
        const int headers = (1 << 20) / 5;
        QByteArray bytes(headers * 5, '\0');
        for (int i = 0; i < headers; ++i) {
            // Header i claims exactly the bytes after it: 1048570 for the first, 0 for the last.
            // All lengths are therefore consistent and only the depth limit can refuse the input;
            // recursion without it would go 209715 levels deep.
            const qint32 rest = (headers - i - 1) * 5;
            bytes[i * 5] = char(0x16);
            for (int b = 0; b < 4; ++b)
                bytes[i * 5 + 1 + b] = char((rest >> (8 * b)) & 0xFF);
        }
        ArgList out;
        QVERIFY(!ArgList::fromByteArray(bytes, &out));
        QCOMPARE(out.count(), 0);
    }

    void getRefusesWrongIndexOrType()
    {
        ArgList l;
        l.appendInt32(5);
        l.appendInt16(3);
        qint64 i64 = 42;
        qint32 i32 = 42;
        quint16 u16 = 42;
        // Types must match exactly: an Int32 is not widened to Int64, and the 42 stays in place.
        QVERIFY(!l.getInt64(0, &i64));
        QCOMPARE(i64, qint64(42));
        // Valid indexes run from 0 to count() - 1; this and the next line try the values just
        // outside.
        QVERIFY(!l.getInt32(-1, &i32));
        QVERIFY(!l.getInt32(l.count(), &i32));
        QCOMPARE(i32, 42);
        // Refused for the type alone, since the stored 3 would fit a UInt16.
        QVERIFY(!l.getUInt16(1, &u16));
        QCOMPARE(u16, quint16(42));
        QVector<qint64> v {1};
        QVERIFY(!l.getInt64Vector(0, &v));
        QCOMPARE(v, QVector<qint64> {1});
        QStringList sl {QStringLiteral("keep")};
        QVERIFY(!l.getStringList(0, &sl));
        QCOMPARE(sl, QStringList {QStringLiteral("keep")});
        ArgList nested;
        nested.appendBool(true);
        QVERIFY(!l.getArgList(0, &nested));
        QCOMPARE(nested.count(), 1);
    }

    void payloadEdgeCases()
    {
        ArgList l;
        // A bool payload other than 0 or 1 is accepted, and 02 reads as true.
        QVERIFY(ArgList::fromByteArray(hex("01 02"), &l));
        bool b = false;
        QVERIFY(l.getBool(0, &b));
        QVERIFY(b);

        ArgList s;
        // All five characters are written, including the zero, but reading stops at the zero and
        // gives "ab".
        s.appendString(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"));
        QCOMPARE(s.toByteArray(), hex("1A 05000000 6162006364"));
        QString text;
        QVERIFY(s.getString(0, &text));
        QCOMPARE(text, QStringLiteral("ab"));

        ArgList nullString;
        nullString.appendString(QString());
        // The variable still holds "ab" from the check above, so an empty result shows that it was
        // overwritten.
        QVERIFY(nullString.getString(0, &text));
        QVERIFY(text.isEmpty());

        ArgList negativeCount;
        QVERIFY(ArgList::fromByteArray(hex("1B FFFFFFFF"), &negativeCount));
        QStringList sl {QStringLiteral("old")};
        QVERIFY(negativeCount.getStringList(0, &sl));
        QVERIFY(sl.isEmpty());
    }

    void removeAt()
    {
        ArgList empty;
        QVERIFY(!empty.removeLast());
        QVERIFY(!empty.removeAt(0));

        ArgList three;
        three.appendInt32(1);
        three.appendString(QStringLiteral("middle"));
        three.appendInt64Vector({7, 8});
        QVERIFY(!three.removeAt(-1));
        QVERIFY(!three.removeAt(3));
        // Removing from the middle moves the vector's bytes forward, so its recorded position must
        // move as well; reading it back at index 1 below checks that.
        QVERIFY(three.removeAt(1));
        ArgList two;
        two.appendInt32(1);
        two.appendInt64Vector({7, 8});
        QCOMPARE(three.count(), 2);
        // The result must not differ from a list that never held the string.
        QCOMPARE(three.toByteArray(), two.toByteArray());
        qint32 first = 0;
        QVector<qint64> second;
        QVERIFY(three.getInt32(0, &first));
        QCOMPARE(first, 1);
        QVERIFY(three.getInt64Vector(1, &second));
        QCOMPARE(second, (QVector<qint64> {7, 8}));

        // Appending after a removal keeps the offsets right.
        QVERIFY(three.removeLast());
        three.appendInt16(9);
        qint16 third = 0;
        QVERIFY(three.getInt16(1, &third));
        QCOMPARE(third, qint16(9));
        // Parsing the bytes afresh checks that they agree with the list's own count after the
        // removal and the append.
        ArgList reparsed;
        QVERIFY(ArgList::fromByteArray(three.toByteArray(), &reparsed));
        QCOMPARE(reparsed.count(), 2);
        QVERIFY(three.removeAt(0));
        QVERIFY(three.removeLast());
        QCOMPARE(three.count(), 0);
        QVERIFY(three.toByteArray().isEmpty());
    }

    void copiesAreIndependentValues()
    {
        ArgList a;
        a.appendInt32(1);
        ArgList b = a;
        // Both sides are changed after the copy, the copy by an append and the source by a
        // removal, so a shared buffer or index would show up in either count.
        b.appendInt32(2);
        QVERIFY(a.removeLast());
        QCOMPARE(a.count(), 0);
        QCOMPARE(b.count(), 2);
        qint32 v = 0;
        QVERIFY(b.getInt32(1, &v));
        QCOMPARE(v, 2);

        // The decoded list shares the input bytes instead of copying them.
        const QByteArray bytes = b.toByteArray();
        ArgList decoded;
        QVERIFY(ArgList::fromByteArray(bytes, &decoded));
        QCOMPARE(decoded.toByteArray().constData(), bytes.constData());
    }
};

TOLVAR_TEST_CLASS(ArgListTest)
#include "tst_arg_list.moc"
