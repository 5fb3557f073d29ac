/*
 * Checks the BER list, identifier and length classes against octets written out by hand. Most
 * tests are table driven: a slot ending in _data fills rows, and Qt Test runs the slot of the same
 * name once for each row. Octets are mostly compared as spaced hex text, which a failed QCOMPARE
 * prints. Output variables start with marker values, so a reader that fails but still writes, or
 * succeeds without writing, is noticed.
 */
#include "asn1/asn1_arg_list.h"
#include "asn1/asn1_identifier.h"
#include "asn1/asn1_length.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

#include <functional>

namespace {

// Takes hex digits, not raw octets, so a 00 in the data does not end the C string early.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Upper case with a space between octets, as in "87 02 63 6E"; literals compared with the result
// must use the same layout.
QString hexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ')).toUpper();
}

using Writer = std::function<void(Asn1ArgList &)>;

// For data that has to split: qFatal ends the whole test program. QVERIFY cannot stand here, since
// it expands to a plain return and this function returns a value.
Asn1ArgList listOf(const QByteArray &bytes)
{
    Asn1ArgList list;
    if (!Asn1ArgList::fromByteArray(bytes, &list))
        qFatal("test data does not split");
    return list;
}

} // namespace
// Lets a Writer travel through a QVariant as a test column. The macro specialises a Qt template,
// so it has to stand at global scope, outside the namespace above.
Q_DECLARE_METATYPE(Writer)

class TestAsn1 : public QObject {
    Q_OBJECT

private slots:
    // A row pairs a closure that appends one element with the exact octets that element must add.
    void writers_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<QByteArray>("expected");
        // The value is captured by copy because the closure runs in writers(), after this function
        // has returned.
        auto integer = [](int v) { return Writer([v](Asn1ArgList &l) { l.appendInteger(v); }); };
        QTest::newRow("boolean true") << Writer([](Asn1ArgList &l) { l.appendBoolean(true); }) << hex("0101FF");
        QTest::newRow("boolean false") << Writer([](Asn1ArgList &l) { l.appendBoolean(false); }) << hex("010100");
        QTest::newRow("null") << Writer([](Asn1ArgList &l) { l.appendNull(); }) << hex("0500");
        QTest::newRow("integer 0") << integer(0) << hex("020400000000");
        QTest::newRow("integer 3") << integer(3) << hex("020103");
        QTest::newRow("integer 127") << integer(127) << hex("02017F");
        // 128 is 80, whose top bit would mark a negative number, so a 00 goes in front. 256 is 01
        // 00 and needs none.
        QTest::newRow("integer 128") << integer(128) << hex("02020080");
        QTest::newRow("integer 200") << integer(200) << hex("020200C8");
        QTest::newRow("integer 256") << integer(256) << hex("02020100");
        QTest::newRow("integer 32767") << integer(32767) << hex("02027FFF");
        // The same border one octet up: 32767 is 7F FF and fits in two octets, 32768 is 80 00 and
        // takes a third.
        QTest::newRow("integer 32768") << integer(32768) << hex("0203008000");
        QTest::newRow("integer 65535") << integer(65535) << hex("020300FFFF");
        QTest::newRow("integer 65536") << integer(65536) << hex("0203010000");
        QTest::newRow("integer 70000") << integer(70000) << hex("0203011170");
        QTest::newRow("integer 8388607") << integer(8388607) << hex("02037FFFFF");
        // 8388608 is 80 00 00; the 00 in front brings it to the full four octets, so no larger int
        // needs a fifth.
        QTest::newRow("integer 8388608") << integer(8388608) << hex("020400800000");
        QTest::newRow("integer 16777216") << integer(16777216) << hex("020401000000");
        QTest::newRow("integer max") << integer(2147483647) << hex("02047FFFFFFF");
        // Negative values keep all four octets. Shortened to FF, -1 would read back as 255.
        QTest::newRow("integer -1") << integer(-1) << hex("0204FFFFFFFF");
        QTest::newRow("integer min") << integer(-2147483647 - 1) << hex("020480000000");
        QTest::newRow("enumerated 2") << Writer([](Asn1ArgList &l) { l.appendEnumerated(2); }) << hex("0A0102");
        QTest::newRow("octet string empty")
            << Writer([](Asn1ArgList &l) { l.appendOctetString(QByteArray()); }) << hex("0400");
        // One character but two UTF-8 octets, so the length must be 02.
        QTest::newRow("octet string utf-8")
            << Writer([](Asn1ArgList &l) { l.appendOctetString(QStringLiteral("\u00e9")); }) << hex("0402C3A9");
        QTest::newRow("empty sequence") << Writer([](Asn1ArgList &l) { l.appendSequence(Asn1ArgList()); })
                                        << hex("3000");
        QTest::newRow("set of integer") << Writer([](Asn1ArgList &l) {
            Asn1ArgList inner;
            inner.appendInteger(5);
            l.appendSet(inner);
        }) << hex("3103020105");
        QTest::newRow("context string, utf-8 octets counted")
            << Writer([](Asn1ArgList &l) { l.appendContextSpecific(0, QStringLiteral("\u00e9\u00e8")); })
            << hex("8004C3A9C3A8");
        // A3 is context-specific (80) plus constructed (20) plus tag 3; the length 02 covers the
        // nested NULL, 05 00.
        QTest::newRow("context list") << Writer([](Asn1ArgList &l) {
            Asn1ArgList inner;
            inner.appendNull();
            l.appendContextSpecific(3, inner);
        }) << hex("A3020500");
        // 31 is the first tag number that needs a second octet: BF carries class, form and the
        // marker 1F, the next octet the number itself.
        QTest::newRow("context tag 31") << Writer([](Asn1ArgList &l) { l.appendContextSpecific(31, Asn1ArgList()); })
                                        << hex("BF1F00");
        QTest::newRow("length 200") << Writer([](Asn1ArgList &l) { l.appendOctetString(QByteArray(200, 'a')); })
                                    << hex("0481C8") + QByteArray(200, 'a');
        QTest::newRow("length 300") << Writer([](Asn1ArgList &l) { l.appendOctetString(QByteArray(300, 'a')); })
                                    << hex("0482012C") + QByteArray(300, 'a');
        // 70000 is 01 11 70 and would fit in three length octets, but the writer goes from two
        // straight to four, hence 84 00.
        QTest::newRow("length 70000") << Writer([](Asn1ArgList &l) { l.appendOctetString(QByteArray(70000, 'a')); })
                                      << hex("048400011170") + QByteArray(70000, 'a');
    }

    void writers()
    {
        QFETCH(Writer, writer);
        QFETCH(QByteArray, expected);
        Asn1ArgList list;
        // The NULL takes two octets, so the element under test must start at offset 2. This shows
        // that appending keeps earlier content and records the right offset.
        list.appendNull();
        writer(list);
        QCOMPARE(hexText(list.toByteArray()), hexText(hex("0500") + expected));
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.offsetAt(1), 2);
        // Every element splits back to itself with its header, but tag number
        // 0 (the simple bind password), which the reader refuses.
        if ((quint8(expected.at(0)) & 0x1F) == 0) {
            // Reached by the row that starts with 80, where 80 & 1F is 0. The split fails as a
            // whole, although the NULL in front is well formed.
            Asn1ArgList refused;
            QVERIFY(!Asn1ArgList::fromByteArray(list.toByteArray(), &refused));
            return;
        }
        Asn1ArgList back = listOf(list.toByteArray());
        QByteArray raw;
        QVERIFY(back.readRaw(1, true, &raw));
        QCOMPARE(hexText(raw), hexText(expected));
    }

    // Values on both sides of each change in content width, plus negatives. -128 and -129 belong
    // here because short content is read unsigned, so they survive only through the four-octet
    // form.
    void integerRoundTrip_data()
    {
        QTest::addColumn<int>("value");
        for (int value :
             {0,       1,       127,      128,      200,        255, 256,  32767, 32768,  65535,          65536,
              8388607, 8388608, 16777215, 16777216, 2147483647, -1,  -128, -129,  -32769, -2147483647 - 1})
            QTest::newRow(qPrintable(QString::number(value))) << value;
    }

    void integerRoundTrip()
    {
        QFETCH(int, value);
        Asn1ArgList list;
        // The same content under two types: INTEGER at index 0 and ENUMERATED at index 1, each
        // read by its own reader.
        list.appendInteger(value);
        list.appendEnumerated(value);
        Asn1ArgList back = listOf(list.toByteArray());
        // 12345 is not among the rows, so a reader that returned true without storing a value
        // would fail the comparison.
        int integer = 12345;
        int enumerated = 12345;
        QVERIFY(back.readInteger(0, &integer));
        QVERIFY(back.readEnumerated(1, &enumerated));
        QCOMPARE(integer, value);
        QCOMPARE(enumerated, value);
    }

    // Feeds the reader elements built by hand, among them forms appendInteger does not write, such
    // as FF for 255.
    void integerReads_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("expected");
        QTest::newRow("00 C8") << hex("020200C8") << true << 200;
        QTest::newRow("FF, one octet unsigned") << hex("0201FF") << true << 255;
        QTest::newRow("FF FF, two octets unsigned") << hex("0202FFFF") << true << 65535;
        QTest::newRow("three octets 00 80 00") << hex("0203008000") << true << 32768;
        QTest::newRow("three octets 01 00 00") << hex("0203010000") << true << 65536;
        QTest::newRow("three octets FF FF FF sign-extended") << hex("0203FFFFFF") << true << -1;
        // With bit 23 set, three octets stand for the value less 2^24: 8388608 - 16777216 =
        // -8388608.
        QTest::newRow("three octets 80 00 00") << hex("0203800000") << true << -8388608;
        QTest::newRow("four octets") << hex("020400800000") << true << 8388608;
        QTest::newRow("empty content") << hex("0200") << false << 0;
        // Refused for its width alone; the value 1 would fit in an int.
        QTest::newRow("five octets") << hex("02050000000001") << false << 0;
        QTest::newRow("enumerated is not integer") << hex("0A0102") << false << 0;
        // Announces two content octets and holds one, so this row already fails in fromByteArray
        // and takes the early return in integerReads().
        QTest::newRow("content past the end") << hex("0202") + hex("01") << false << 0;
    }

    void integerReads()
    {
        QFETCH(QByteArray, element);
        QFETCH(bool, ok);
        QFETCH(int, expected);
        Asn1ArgList list;
        if (!Asn1ArgList::fromByteArray(element, &list)) {
            // A short element never splits; the reader must refuse it too.
            QVERIFY(!ok);
            return;
        }
        // No row expects -7, so finding it afterwards proves that a refused read stored nothing.
        int value = -7;
        QCOMPARE(list.readInteger(0, &value), ok);
        QCOMPARE(value, ok ? expected : -7);
    }

    // Null rows expect octetsNumber -1. The log column holds the one expected message; an empty
    // string there means nothing may be logged.
    void lengths_data()
    {
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<bool>("isNull");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("octetsNumber");
        QTest::addColumn<QString>("log");
        QTest::newRow("empty") << QByteArray() << true << 0 << -1 << QString();
        QTest::newRow("short 05") << hex("05") << false << 5 << 0 << QString();
        // Longer than needed for 5, yet accepted. octetsNumber stays 1, so toByteArray gives 81 05
        // again and not 05.
        QTest::newRow("81 05 keeps its form") << hex("8105") << false << 5 << 1 << QString();
        QTest::newRow("82 01 2C") << hex("82012C") << false << 300 << 2 << QString();
        QTest::newRow("84 00 01 11 70") << hex("8400011170") << false << 70000 << 4 << QString();
        // 80000000 as a qint32 is -2147483648. The length is not null, so code that uses it has to
        // test the sign, as the "negative length" row of splitting_data expects.
        QTest::newRow("84 80 00 00 00 negative") << hex("8480000000") << false << (-2147483647 - 1) << 4 << QString();
        QTest::newRow("80 indefinite") << hex("80") << true << 0 << -1
                                       << QStringLiteral("Unsupported Length octets number: 0");
        // slapd's form for 65536 to 16777215 octets.
        QTest::newRow("83 01 11 70") << hex("83011170") << false << 70000 << 3 << QString();
        QTest::newRow("83 00 01 00 keeps its form") << hex("83000100") << false << 256 << 3 << QString();
        // All five octets are present on purpose: with fewer, read would give null before it
        // reached the log line.
        QTest::newRow("85 five octets") << hex("850000000001") << true << 0 << -1
                                        << QStringLiteral("Unsupported Length octets number: 5");
        QTest::newRow("82 01 short, silent") << hex("8201") << true << 0 << -1 << QString();
    }

    // Reads without removing, then reads again with removal. Null rows get no trailing octet,
    // since AA after 82 01 would complete it to a valid length of 426.
    void lengths()
    {
        QFETCH(QByteArray, octets);
        QFETCH(bool, isNull);
        QFETCH(int, value);
        QFETCH(int, octetsNumber);
        QFETCH(QString, log);
        test_support::LogCapture capture;
        // A trailing octet shows that only the length is read.
        QByteArray data = isNull ? octets : octets + hex("AA");
        const QByteArray before = data;
        const Asn1Length read = Asn1Length::fromByteArray(data);
        QCOMPARE(data, before);
        QCOMPARE(read.isNull(), isNull);
        QCOMPARE(read.octetsNumber(), octetsNumber);
        if (!isNull) {
            QCOMPARE(read.value(), value);
            QCOMPARE(hexText(read.toByteArray()), hexText(octets));
        }
        QCOMPARE(capture.messages(), log.isEmpty() ? QStringList() : QStringList {log});
        if (!log.isEmpty())
            QCOMPARE(capture.records().first().type, QtCriticalMsg);

        // Has to follow the log check: it parses the same octets again, so an unsupported form is
        // logged a second time.
        const Asn1Length taken = Asn1Length::takeFromByteArray(data);
        // On success the length octets are gone and the trailing AA remains; on null nothing is
        // removed.
        QCOMPARE(hexText(data), hexText(isNull ? before : before.mid(octets.size())));
        QCOMPARE(taken.isNull(), isNull);
    }

    // The last value of each form and the first of the next: 127 to 128, 255 to 256, 65535 to
    // 65536.
    void builtLengths_data()
    {
        QTest::addColumn<uint>("value");
        QTest::addColumn<QByteArray>("octets");
        QTest::newRow("0") << 0u << hex("00");
        QTest::newRow("127") << 127u << hex("7F");
        QTest::newRow("128") << 128u << hex("8180");
        QTest::newRow("255") << 255u << hex("81FF");
        QTest::newRow("256") << 256u << hex("820100");
        QTest::newRow("65535") << 65535u << hex("82FFFF");
        QTest::newRow("65536 skips three octets") << 65536u << hex("8400010000");
    }

    void builtLengths()
    {
        QFETCH(uint, value);
        QFETCH(QByteArray, octets);
        const Asn1Length length(value);
        QCOMPARE(hexText(length.toByteArray()), hexText(octets));
        // encodedSize is computed apart from toByteArray, so the two have to be checked against
        // each other.
        QCOMPARE(length.encodedSize(), octets.size());
        QVERIFY(Asn1Length().toByteArray().isEmpty());
        QVERIFY(Asn1Length().isNull());
    }

    // Results are compared as text because operator== ignores the null flag, while toString shows
    // a null identifier as such. The last column is the number of octets that must leave the front
    // of the data.
    void identifiers_data()
    {
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("removed");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("Asn1Identifier[Null]") << 0;
        QTest::newRow("30 sequence") << hex("30") << Asn1Identifier::Sequence.toString() << 1;
        // 63 is 01 1 00011 in bits: class 1, constructed, tag 3.
        QTest::newRow("63 application 3")
            << hex("63") << Asn1Identifier(Asn1Identifier::Application, Asn1Identifier::Constructed, 3).toString() << 1;
        QTest::newRow("BF 1F context 31")
            << hex("BF1F")
            << Asn1Identifier(Asn1Identifier::ContextSpecific, Asn1Identifier::Constructed, 31).toString() << 2;
        // 127 is the highest tag number that fits in the seven low bits of the second octet.
        QTest::newRow("DF 7F private 127")
            << hex("DF7F") << Asn1Identifier(Asn1Identifier::Private, Asn1Identifier::Primitive, 127).toString() << 2;
        QTest::newRow("1F 05 reads as 5, one octet")
            << hex("1F05") << Asn1Identifier(Asn1Identifier::Universal, Asn1Identifier::Primitive, 5).toString() << 1;
        QTest::newRow("tag 0") << hex("00") << QStringLiteral("Asn1Identifier[Null]") << 0;
        QTest::newRow("1F 00") << hex("1F00") << QStringLiteral("Asn1Identifier[Null]") << 0;
        QTest::newRow("1F alone") << hex("1F") << QStringLiteral("Asn1Identifier[Null]") << 0;
        // The top bit of 81 says that more tag octets follow, which read refuses; all three octets
        // must stay in place.
        QTest::newRow("multi-octet tag") << hex("1F8101") << QStringLiteral("Asn1Identifier[Null]") << 0;
    }

    void identifiers()
    {
        QFETCH(QByteArray, octets);
        QFETCH(QString, expected);
        QFETCH(int, removed);
        QByteArray data = octets;
        const Asn1Identifier read = Asn1Identifier::fromByteArray(data);
        QCOMPARE(read.toString(), expected);
        QCOMPARE(hexText(data), hexText(octets.mid(removed)));
    }

    void identifierWriting()
    {
        QCOMPARE(hexText(Asn1Identifier::sequenceOctets()), QStringLiteral("30"));
        // 30 is the last number written in one octet: 80 + 1E = 9E. One more would collide with
        // the marker 1F.
        QCOMPARE(hexText(Asn1Identifier(Asn1Identifier::ContextSpecific, Asn1Identifier::Primitive, 30).toByteArray()),
                 QStringLiteral("9E"));
        QVERIFY(Asn1Identifier(Asn1Identifier::Universal, Asn1Identifier::Primitive, 128).toByteArray().isEmpty());
        QVERIFY(Asn1Identifier(Asn1Identifier::Universal, Asn1Identifier::Primitive, -1).toByteArray().isEmpty());
        // Equality ignores nothing but the null flag.
        QVERIFY(Asn1Identifier::Integer != Asn1Identifier::Enumerated);
        QVERIFY(Asn1Identifier(Asn1Identifier::Universal, Asn1Identifier::Primitive, 2) == Asn1Identifier::Integer);
    }

    // Offsets point at identifier octets. 02 01 05 takes three octets, so the second element
    // starts at 3.
    void splitting_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVector<int>>("offsets");
        QTest::newRow("two elements") << hex("0201050400") << true << QVector<int> {0, 3};
        // No octets is a valid list of no elements, not a failure.
        QTest::newRow("empty") << QByteArray() << true << QVector<int> {};
        QTest::newRow("length past the end") << hex("020501") << false << QVector<int> {};
        // The first element is complete, but 0A has no length after it, and one bad element fails
        // the whole split.
        QTest::newRow("missing length") << hex("0201050A") << false << QVector<int> {};
        QTest::newRow("tag 0") << hex("0000") << false << QVector<int> {};
        QTest::newRow("negative length") << hex("048480000000") << false << QVector<int> {};
        // The header 04 81 C8 has three octets and the content 200, so the NULL starts at 203.
        QTest::newRow("long length") << hex("0481C8") + QByteArray(200, 'x') + hex("0500") << true
                                     << QVector<int> {0, 203};
    }

    void splitting()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, ok);
        QFETCH(QVector<int>, offsets);
        Asn1ArgList list;
        // The list starts with an element of its own: a failed split must keep it, and a
        // successful one must replace it, not append to it.
        list.appendNull();
        const QString before = list.toString();
        QCOMPARE(Asn1ArgList::fromByteArray(data, &list), ok);
        if (!ok) {
            QCOMPARE(list.toString(), before);
            return;
        }
        QCOMPARE(list.count(), offsets.size());
        for (int i = 0; i < offsets.size(); ++i)
            QCOMPARE(list.offsetAt(i), offsets.at(i));
        QCOMPARE(hexText(list.toByteArray()), hexText(data));
    }

    void readers()
    {
        Asn1ArgList inner;
        inner.appendOctetString(QStringLiteral("a\u00e9"));
        inner.appendBoolean(true);
        Asn1ArgList list;
        // The size is given because the first octet is 00; taken as a C string, the value would be
        // empty.
        list.appendOctetString(QByteArray("\x00\x01", 2));
        list.appendSequence(inner);
        list.appendSet(inner);
        list.appendContextSpecific(7, QStringLiteral("cn"));
        // Split again from its octets, so the readers below work on offsets found by parsing and
        // not on those recorded while appending.
        list = listOf(list.toByteArray());

        QByteArray octets;
        QVERIFY(list.readOctetString(0, &octets));
        QCOMPARE(octets, QByteArray("\x00\x01", 2));
        Asn1ArgList sequence;
        QVERIFY(list.readSequence(1, &sequence));
        // Asn1ArgList has no equality operator, so lists are compared through their text.
        QCOMPARE(sequence.toString(), inner.toString());
        QString text;
        QVERIFY(sequence.readString(0, &text));
        QCOMPARE(text, QStringLiteral("a\u00e9"));
        Asn1ArgList set;
        QVERIFY(list.readSet(2, &set));
        QCOMPARE(set.toString(), inner.toString());

        // Wrong type, wrong index: false and the output untouched.
        QVERIFY(!list.readSet(1, &set));
        QVERIFY(!list.readSequence(2, &sequence));
        // Element 3 holds text but is tagged 87, context-specific, so it does not count as a
        // universal OCTET STRING.
        QVERIFY(!list.readString(3, &text));
        // The list has indexes 0 to 3; 4 is the first one past the end.
        QVERIFY(!list.readOctetString(4, &octets));
        QVERIFY(!list.readOctetString(-1, &octets));
        int number = 9;
        QVERIFY(!list.readInteger(0, &number));
        QCOMPARE(text, QStringLiteral("a\u00e9"));
        QCOMPARE(number, 9);
        QCOMPARE(octets, QByteArray("\x00\x01", 2));

        // A sequence whose content does not split is no list.
        Asn1ArgList broken = listOf(hex("3002FF01"));
        // listOf accepts the outer element, since its header and size are right. Its content is
        // split only when read as a list, and fails there.
        QVERIFY(!broken.readSequence(0, &sequence));
        QCOMPARE(sequence.toString(), inner.toString());

        // readRaw: the last element runs to the end; without header, the content.
        QVERIFY(list.readRaw(3, true, &octets));
        // 87 is context-specific primitive tag 7 (80 + 7), 02 the length, 63 6E the text "cn".
        QCOMPARE(hexText(octets), QStringLiteral("87 02 63 6E"));
        QVERIFY(list.readRaw(3, false, &octets));
        QCOMPARE(octets, QByteArray("cn"));
        QVERIFY(list.readRaw(0, false, &octets));
        QCOMPARE(octets, QByteArray("\x00\x01", 2));
        QVERIFY(!list.readRaw(4, true, &octets));
    }
};

// TestAsn1 carries Q_OBJECT inside a .cpp file, so the moc output included below has to come after
// the class definition.
TOLVAR_TEST_CLASS(TestAsn1)
#include "tst_asn1.moc"
