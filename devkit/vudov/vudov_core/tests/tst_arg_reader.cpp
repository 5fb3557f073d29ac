/*
 * Exercises ArgReader, a cursor that takes the elements of an ArgList in order by type. A read
 * that meets the end or another type returns a default value and records an error text; from then
 * on hasNext is false and later reads give defaults too. Callers can therefore read a whole
 * message and check hasError once at the end. The texts compared here are exact, including the Qt
 * type names and the index.
 */
#include "test_support/test_registry.h"
#include "vudov_core/arg_reader.h"

#include <QTest>

class ArgReaderTest : public QObject {
    Q_OBJECT

private slots:
    void readsFieldsInOrder()
    {
        // Negative values go to the signed types, so a reader that lost the sign or mixed up
        // signed and unsigned elements would be noticed.
        ArgList list;
        list.appendBool(true);
        list.appendInt8(-1);
        list.appendInt16(-2);
        list.appendUInt16(3);
        list.appendInt32(-4);
        list.appendUInt32(5);
        list.appendInt64(-6);
        list.appendInt16Vector({7});
        list.appendInt64Vector({8, 9});
        list.appendByteArray("ab");
        list.appendString(QStringLiteral("s"));
        list.appendSize(QSize(1, 2));
        ArgReader reader(list.toByteArray());
        QVERIFY(reader.hasNext());
        QCOMPARE(reader.readBool(), true);
        QCOMPARE(reader.readInt8(), qint8(-1));
        QCOMPARE(reader.readInt16(), qint16(-2));
        QCOMPARE(reader.readUInt16(), quint16(3));
        QCOMPARE(reader.readInt32(), -4);
        QCOMPARE(reader.readUInt32(), 5u);
        QCOMPARE(reader.readInt64(), qint64(-6));
        QCOMPARE(reader.readInt16Vector(), QVector<qint16> {7});
        QCOMPARE(reader.readInt64Vector(), (QVector<qint64> {8, 9}));
        QCOMPARE(reader.readByteArray(), QByteArray("ab"));
        QCOMPARE(reader.readString(), QStringLiteral("s"));
        QCOMPARE(reader.readSize(), QSize(1, 2));
        QVERIFY(!reader.hasNext());
        QVERIFY(!reader.hasError());

        // An optional trailing field read under hasNext keeps its default.
        qint32 optional = 77;
        // Without the hasNext check, a read at the end would return 0 instead of the default 77
        // and put the reader into the error state.
        if (reader.hasNext())
            optional = reader.readInt32();
        QCOMPARE(optional, 77);
        QVERIFY(!reader.hasError());
    }

    void invalidBytesFailBeforeAnyRead()
    {
        // The bytes are parsed on construction, so the error exists before the first read, and the
        // reads that follow do not replace its text.
        ArgReader reader(QByteArray::fromHex("0605"));
        QVERIFY(reader.hasError());
        QVERIFY(!reader.hasNext());
        QCOMPARE(reader.readInt32(), 0);
        QCOMPARE(reader.readString(), QString());
        QCOMPARE(reader.errorText(), QStringLiteral("Cannot create ArgList from QByteArray"));

        // Braces, because with round brackets this line would declare a function. Empty input is a
        // valid list without elements: there is no error until something is read from it.
        ArgReader empty {QByteArray()};
        QVERIFY(!empty.hasError());
        QVERIFY(!empty.hasNext());
        QCOMPARE(empty.readInt32(), 0);
        QCOMPARE(empty.errorText(), QStringLiteral("Cannot read qint32 by index 0"));
    }

    void errorTexts_data()
    {
        // The number of Int32 elements in the list, the kind of the read that must fail, and the
        // text it must leave.
        QTest::addColumn<int>("elements");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("error");
        QTest::newRow("zero bytes") << 0 << "int32"
                                    << "Cannot read qint32 by index 0";
        QTest::newRow("past end of three") << 3 << "int32"
                                           << "Cannot read qint32 by index 3";
        // The element is an Int32 that would fit into 64 bits, yet the types must match exactly.
        QTest::newRow("no widening") << 1 << "int64"
                                     << "Cannot read qint64 by index 0";
        QTest::newRow("vector type text") << 0 << "int64vector"
                                          << "Cannot read QVector<qint64> by index 0";
        QTest::newRow("size type text") << 0 << "size"
                                        << "Cannot read QSize by index 0";
    }
    void errorTexts()
    {
        QFETCH(int, elements);
        QFETCH(QString, read);
        QFETCH(QString, error);
        ArgList list;
        for (int i = 0; i < elements; ++i)
            list.appendInt32(i);
        ArgReader reader(list);
        // Rows of kind int32 first use up the list, so the failing read happens at index 3 for
        // three elements. The other rows skip this loop and fail at index 0.
        for (int i = 0; i < elements && read == QLatin1String("int32"); ++i)
            QCOMPARE(reader.readInt32(), i);
        QVERIFY(!reader.hasError());
        if (read == QLatin1String("int32"))
            QCOMPARE(reader.readInt32(), 0);
        else if (read == QLatin1String("int64"))
            QCOMPARE(reader.readInt64(), qint64(0));
        else if (read == QLatin1String("int64vector"))
            QCOMPARE(reader.readInt64Vector(), QVector<qint64>());
        else
            QCOMPARE(reader.readSize(), QSize(-1, -1)); // the invalid size, not 0x0
        QVERIFY(reader.hasError());
        // Holds in the "no widening" row as well, where element 0 is still unread: the error alone
        // ends the iteration.
        QVERIFY(!reader.hasNext());
        QCOMPARE(reader.errorText(), error);
    }

    void errorIsSticky()
    {
        ArgList list;
        list.appendInt32(1);
        list.appendString(QStringLiteral("x"));
        list.appendInt32(2);
        ArgReader reader(list);
        QCOMPARE(reader.readInt32(), 1);
        QCOMPARE(reader.readInt32(), 0); // a string stands at index 1
        // The element at index 1 is a string and would match this read, but after the first error
        // nothing is returned any more.
        QCOMPARE(reader.readString(), QString());
        QCOMPARE(reader.readInt32(), 0);
        QCOMPARE(reader.errorText(), QStringLiteral("Cannot read qint32 by index 1"));
        // A failed read does not advance, so the index still names the element that caused the
        // error.
        QVERIFY(reader.toString().contains(QStringLiteral("m_nextIndex=1,")));
    }

    void text()
    {
        ArgList list;
        list.appendInt32(5);
        ArgReader reader(list);
        // Called for its failure: the list holds an Int32, which sets the error text and leaves
        // the index at 0.
        reader.readString();
        QCOMPARE(reader.toString(), QStringLiteral("ArgReader[m_args=ArgList[Int32:5], m_nextIndex=0, "
                                                   "m_errorText=Cannot read QString by index 0]"));
        ArgReader fresh(list);
        // Without an error the text after m_errorText= is empty, with no placeholder.
        QCOMPARE(fresh.toString(), QStringLiteral("ArgReader[m_args=ArgList[Int32:5], m_nextIndex=0, m_errorText=]"));
    }
};

TOLVAR_TEST_CLASS(ArgReaderTest)
#include "tst_arg_reader.moc"
