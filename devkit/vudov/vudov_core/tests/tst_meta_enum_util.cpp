/*
 * Checks the lookups between enumeration values, their names and plain integers, using a small
 * enumeration made awkward on purpose. The lookups take an int, so the tables include numbers that
 * turn into a declared value if cut down to one byte. Where a lookup falls back on an unknown
 * number, the tests also check the log text and that the record names the calling function.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/meta_enum_util.h"

#include <QTest>

namespace {

// Gaps, an alias and a number above 127 in one byte, as the stored enumerations have them.
class Shade {
    Q_GADGET

public:
    // The unsigned byte matters: 200 would not fit a signed one. Light and Pale share the number
    // 3, so a lookup by number has two candidates.
    enum Value : quint8 {
        Dark = 1,
        Light = 3,
        Pale = 3,
        Bright = 200,
    };
    // Registers the enumeration with Qt's meta-object system, which needs the Q_GADGET above.
    Q_ENUM(Value)
};

} // namespace

class MetaEnumUtilTest : public QObject {
    Q_OBJECT

private slots:
    void names_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("name");
        QTest::newRow("first") << 1 << "Dark";
        QTest::newRow("alias gives the first") << 3 << "Light";
        QTest::newRow("above 127") << 200 << "Bright";
        QTest::newRow("gap") << 2 << QString();
        QTest::newRow("zero") << 0 << QString();
        // 456 cut to one byte is 200, the number of Bright, and so is -56 in the next row. Both
        // must be unknown, so the comparison has to use the full int.
        QTest::newRow("low byte is a value") << 256 + 200 << QString();
        QTest::newRow("negative") << -56 << QString();
    }
    void names()
    {
        QFETCH(int, value);
        QFETCH(QString, name);
        test_support::LogCapture capture;
        QCOMPARE(MetaEnumUtil::name<Shade::Value>(value), name);
        // QString treats null and empty as equal, so the comparison above cannot tell them apart;
        // an unknown number must give a null name.
        QCOMPARE(MetaEnumUtil::name<Shade::Value>(value).isNull(), name.isNull());
        QCOMPARE(MetaEnumUtil::contains<Shade::Value>(value), !name.isNull());
        QVERIFY(capture.records().isEmpty());
    }

    void valuesInDeclarationOrder()
    {
        // The alias keeps its own entry, so the number 3 appears twice and the list has four
        // elements.
        QCOMPARE(MetaEnumUtil::values<Shade::Value>(),
                 (QVector<Shade::Value> {Shade::Dark, Shade::Light, Shade::Pale, Shade::Bright}));
    }

    void fromIntLogsThroughTheCallersLogger()
    {
        test_support::LogCapture capture;
        // The logger is created here and passed in, so that a record carries this file and
        // function instead of those of the helper.
        QCOMPARE(MetaEnumUtil::fromInt<Shade::Value>(200, Shade::Dark, VUDOV_LOGGER_HERE, "Unexpected thing:"),
                 Shade::Bright);
        QVERIFY(capture.records().isEmpty());
        QCOMPARE(MetaEnumUtil::fromInt<Shade::Value>(2, Shade::Dark, VUDOV_LOGGER_HERE, "Unexpected thing:"),
                 Shade::Dark);
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Unexpected thing: 2")});
        const test_support::CapturedLog record = capture.records().first();
        QCOMPARE(record.type, QtCriticalMsg);
        QVERIFY2(record.file.endsWith(QLatin1String("tst_meta_enum_util.cpp")), qPrintable(record.file));
        QVERIFY2(record.function.contains(QLatin1String("MetaEnumUtilTest::fromIntLogsThroughTheCallersLogger")),
                 qPrintable(record.function));
    }

    void nameOrNumber_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("lines");
        // A known value logs nothing, so the list of lines is empty and the loop over the records
        // has nothing to check.
        QTest::newRow("value") << 3 << false << "Light" << QStringList();
        QTest::newRow("gap, plain") << 2 << false << "2" << QStringList {"Unexpected m_value: 2"};
        QTest::newRow("gap, quoted") << 2 << true << "2" << QStringList {"Unexpected m_value: \"2\""};
        QTest::newRow("negative") << -7 << false << "-7" << QStringList {"Unexpected m_value: -7"};
    }
    void nameOrNumber()
    {
        QFETCH(int, value);
        QFETCH(bool, quoted);
        QFETCH(QString, name);
        QFETCH(QStringList, lines);
        test_support::LogCapture capture;
        // The form changes just the number in the log line; the returned text is "2" either way.
        const auto form = quoted ? MetaEnumUtil::NumberInLog::Quoted : MetaEnumUtil::NumberInLog::Plain;
        QCOMPARE(MetaEnumUtil::nameOrNumber<Shade::Value>(value, VUDOV_LOGGER_HERE, form), name);
        QCOMPARE(capture.messages(), lines);
        for (const test_support::CapturedLog &record : capture.records())
            QVERIFY(record.function.contains(QLatin1String("MetaEnumUtilTest::nameOrNumber")));
    }
};

TOLVAR_TEST_CLASS(MetaEnumUtilTest)
#include "tst_meta_enum_util.moc"
