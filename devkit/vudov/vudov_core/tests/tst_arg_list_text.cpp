/*
 * Checks the readable text that toString() gives, first for lists built with append calls and then
 * for hand-encoded bytes, which also reach types the built lists do not use. Each byte row is
 * parsed with fromByteArray before printing, so a refused encoding fails before its text is
 * compared. The type-name lookup and StringUtil's number joining are tested separately at the end.
 */
#include "test_support/test_registry.h"
#include "vudov_core/arg_list.h"
#include "vudov_core/string_util.h"

#include <QTest>

namespace {

// The unnamed namespace keeps this helper local to its source file, so an equally named one
// elsewhere does not clash at link time.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace

class ArgListTextTest : public QObject {
    Q_OBJECT

private slots:
    void builtLists()
    {
        QCOMPARE(ArgList().toString(), QStringLiteral("ArgList[]"));

        ArgList a;
        a.appendInt32(5);
        a.appendString(QStringLiteral("abc"));
        QCOMPARE(a.toString(), QStringLiteral("ArgList[Int32:5, String[abc]]"));

        ArgList b;
        b.appendBool(true);
        // Ten values are shortened to the first three and last three; the number in parentheses
        // remains the full count.
        b.appendInt64Vector({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        // Byte array contents print as signed numbers, so FF becomes -1.
        b.appendByteArray(hex("0102FF"));
        QCOMPARE(b.toString(),
                 QStringLiteral("ArgList[Bool:true, Int64Vector(10)[1, 2, 3 .. 8, 9, 10], ByteArray(3)[1, 2, -1]]"));

        ArgList c;
        c.appendInt16Vector({5, -6});
        c.appendSize(QSize(640, 480));
        c.appendDouble(0.25);
        QCOMPARE(c.toString(), QStringLiteral("ArgList[Int16Vector(2)[5, -6], Size[640, 480], Double:0.25]"));

        ArgList inner;
        inner.appendInt8(7);
        ArgList d;
        d.appendArgList(inner);
        d.appendStringList({});
        QCOMPARE(d.toString(), QStringLiteral("ArgList[ArgList[Int8:7], StringList[]]"));

        ArgList e;
        // Empty byte arrays and vectors print their zero count, while a string list prints no
        // count at all.
        e.appendByteArray(QByteArray());
        e.appendInt64Vector({});
        // Strings print without quotes or escapes, so a comma or bracket inside one looks like a
        // separator. The text is for reading and cannot be split back into elements.
        e.appendString(QStringLiteral("a, b]"));
        e.appendStringList({QStringLiteral("x"), QStringLiteral("y, z")});
        e.appendUInt16(65535);
        e.appendUInt32(4294967295u);
        e.appendInt64(-9000000000LL);
        e.appendBool(false);
        QCOMPARE(e.toString(), QStringLiteral("ArgList[ByteArray(0)[], Int64Vector(0)[], String[a, b]], "
                                              "StringList[x, y, z], UInt16:65535, UInt32:4294967295, "
                                              "Int64:-9000000000, Bool:false]"));
    }

    void elementTexts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The limit for shortening: seven values print in full, and eight in the next row lose the
        // middle two.
        QTest::newRow("byte array of 7") << hex("18 07000000 01020304050607") << "ByteArray(7)[1, 2, 3, 4, 5, 6, 7]";
        QTest::newRow("byte array of 8") << hex("18 08000000 0102030405060708") << "ByteArray(8)[1, 2, 3 .. 6, 7, 8]";
        QTest::newRow("byte 80 signed") << hex("18 01000000 80") << "ByteArray(1)[-128]";
        // The same byte 80 as in the row above prints as 128, because the element type decides the
        // sign.
        QTest::newRow("byte 80 in uint8 vector") << hex("0D 01000000 80") << "UInt8Vector(1)[128]";
        QTest::newRow("int8 vector") << hex("0C 01000000 80") << "Int8Vector(1)[-128]";
        QTest::newRow("int16 -1") << hex("04 FFFF") << "Int16:-1";
        QTest::newRow("uint16 65535") << hex("05 FFFF") << "UInt16:65535";
        QTest::newRow("bool 02") << hex("01 02") << "Bool:true";
        QTest::newRow("int8") << hex("02 FF") << "Int8:-1";
        QTest::newRow("uint8") << hex("03 FF") << "UInt8:255";
        QTest::newRow("int32") << hex("06 FFFFFFFF") << "Int32:-1";
        QTest::newRow("uint64") << hex("09 FFFFFFFFFFFFFFFF") << "UInt64:18446744073709551615";
        QTest::newRow("float 1.5") << hex("0A 0000C03F") << "Float:1.5";
        QTest::newRow("double 0.1") << hex("0B 9A9999999999B93F") << "Double:0.1";
        // Six significant digits are kept, so 1234567 is rounded and switches to exponent form.
        QTest::newRow("double 1234567") << hex("0B 0000000087D63241") << "Double:1.23457e+06";
        QTest::newRow("uint16 vector") << hex("0F 02000000 FFFF 0100") << "UInt16Vector(2)[65535, 1]";
        QTest::newRow("int32 vector") << hex("10 01000000 FEFFFFFF") << "Int32Vector(1)[-2]";
        QTest::newRow("uint32 vector") << hex("11 01000000 FEFFFFFF") << "UInt32Vector(1)[4294967294]";
        QTest::newRow("uint64 vector") << hex("13 01000000 FFFFFFFFFFFFFFFF")
                                       << "UInt64Vector(1)[18446744073709551615]";
        QTest::newRow("float vector") << hex("14 02000000 0000C03F 0000803E") << "FloatVector(2)[1.5, 0.25]";
        // The bytes are the doubles 1 to 8, showing that the shortening applies to floating-point
        // vectors as well.
        QTest::newRow("double vector of 8")
            << hex("15 08000000 000000000000F03F 0000000000000040 0000000000000840 0000000000001040"
                   "0000000000001440 0000000000001840 0000000000001C40 0000000000002040")
            << "DoubleVector(8)[1, 2, 3 .. 6, 7, 8]";
        QTest::newRow("point") << hex("1C FFFFFFFF 02000000") << "Point[-1, 2]";
        // The third and fourth numbers are joined by "x", unlike the plain commas of Point.
        QTest::newRow("rect") << hex("22 01000000 02000000 03000000 04000000") << "Rect[1, 2, 3x4]";
        // Three characters are stored, but the text ends at the zero in the middle, as it does
        // when the string is read.
        QTest::newRow("string up to zero") << hex("1A 03000000 610062") << "String[a]";
        // The outer length 7 covers the inner header of 5 bytes and its Int8. The last two bytes,
        // 03 02, lie outside and print as a sibling.
        QTest::newRow("nested nested") << hex("16 07000000 16020000000207 0302") << "ArgList[ArgList[Int8:7]], UInt8:2";
    }
    void elementTexts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        ArgList list;
        QVERIFY(ArgList::fromByteArray(bytes, &list));
        // Rows give only the element's text; the outer brackets are added here.
        QCOMPARE(list.toString(), QStringLiteral("ArgList[") + text + QLatin1Char(']'));
    }

    void argType()
    {
        // Valid tags end at 35: 36, -1 and 0 all map to Invalid instead of being kept as numbers.
        QCOMPARE(ArgType::fromInt(36), ArgType(ArgType::Invalid));
        QCOMPARE(ArgType::fromInt(-1), ArgType(ArgType::Invalid));
        QCOMPARE(ArgType::fromInt(0), ArgType(ArgType::Invalid));
        QCOMPARE(ArgType::fromInt(35), ArgType(ArgType::RectF));
        QCOMPARE(ArgType::name(ArgType::Invalid), QStringLiteral("Invalid"));
        QCOMPARE(ArgType::name(ArgType::ByteArrayList), QStringLiteral("ByteArrayList"));
        // Decimal 22 is the tag written as 16 in the hex rows.
        QCOMPARE(ArgType::fromInt(22).name(), QStringLiteral("ArgList"));
        // A tag outside the table is named as Invalid, silently.
        QCOMPARE(ArgType(ArgType::Value(36)).name(), QStringLiteral("Invalid"));
    }

    void joinInt64()
    {
        QCOMPARE(StringUtil::joinInt64({5, -1, 12}, 10), QStringLiteral("5,-1,12"));
        // The value needs more than 32 bits, so a narrower conversion on the way would change it.
        QCOMPARE(StringUtil::joinInt64({-9000000000LL}, 10), QStringLiteral("-9000000000"));
        // No values give an empty text, without a stray comma.
        QCOMPARE(StringUtil::joinInt64({}, 10), QString());
    }
};

TOLVAR_TEST_CLASS(ArgListTextTest)
#include "tst_arg_list_text.moc"
