/*
 * Checks the QCOMPARE that test_registry.h brings in: the text it makes for records, the text it
 * leaves to QTest, and comparisons that must go on passing. A failing comparison cannot be checked
 * inside a passing run, so failureShowsBothSides starts this same executable again for one
 * function, failingRecordCompareChild, and reads its output. An environment variable tells that
 * function that it runs as the child.
 */
#include "test_support/test_registry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QVariant>

namespace {

// Set by failureShowsBothSides for its child process; without it the deliberately failing test
// skips itself.
const char ChildVariable[] = "TOLVAR_TO_STRING_COMPARE_CHILD";

// A record as the entities have them: a text form and no operator==.
class Badge {
public:
    Badge(int id, const QString &name)
        : m_id(id)
        , m_name(name)
    {
    }
    QString toString() const { return QStringLiteral("Badge(id=%1, name=%2)").arg(m_id).arg(m_name); }

private:
    int m_id;
    QString m_name;
};

// A record with operator==, which then decides; the text form only prints.
class Counter {
public:
    explicit Counter(int count)
        : m_count(count)
    {
    }
    // The same text for every count, so only operator== can tell two counters apart.
    QString toString() const { return QStringLiteral("Counter"); }
    bool operator==(const Counter &other) const { return m_count == other.m_count; }

private:
    int m_count;
};

// Copies the text and then frees it with delete[], as the char arrays from comparedText and
// QTest::toString belong to the caller. A null text gives an empty result.
QByteArray take(char *text)
{
    const QByteArray result(text);
    delete[] text;
    return result;
}

} // namespace

class ToStringCompareTest : public QObject {
    Q_OBJECT

private slots:
    void recordPrintsItsWholeText()
    {
        // 600 characters show that a long text is not cut, and the "ë" below that the text is
        // converted as UTF-8.
        const QString longName(600, QLatin1Char('x'));
        QCOMPARE(take(test_support::comparedText(Badge(7, QStringLiteral("Zoë")))),
                 QStringLiteral("Badge(id=7, name=Zoë)").toUtf8());
        QCOMPARE(take(test_support::comparedText(Badge(1, longName))), Badge(1, longName).toString().toUtf8());
    }

    // Qt types that have a toString() member keep the text QTest gives them.
    void qtestTextWinsForQtTypes()
    {
        const QDateTime moment = QDateTime::fromMSecsSinceEpoch(1234567, Qt::UTC);
        // The expected side asks QTest itself, so the test does not depend on how a Qt version
        // words these values.
        QCOMPARE(take(test_support::comparedText(moment)), take(QTest::toString(moment)));
        const QUrl url(QStringLiteral("https://127.0.0.1:8443/a b"));
        QCOMPARE(take(test_support::comparedText(url)), take(QTest::toString(url)));
        const QVariant variant(42);
        QCOMPARE(take(test_support::comparedText(variant)), take(QTest::toString(variant)));
    }

    // Everything the tests compare today still compiles and passes.
    void otherComparisonsUnchanged()
    {
        const QString text = QStringLiteral("abc");
        QCOMPARE(text, QStringLiteral("abc"));
        QCOMPARE(text, QLatin1String("abc"));
        QCOMPARE(QByteArray("abc"), QByteArray("abc"));
        QCOMPARE(qint64(3), 3);
        QCOMPARE(2.5, 2.5);
        QCOMPARE(QStringList {text}, QStringList {QStringLiteral("abc")});
        const int *none = nullptr;
        QCOMPARE(none, nullptr);
        // Badge has no operator==, so the two texts are compared; the counters on the next line go
        // through their operator==.
        QCOMPARE(Badge(1, text), Badge(1, QStringLiteral("abc")));
        QCOMPARE(Counter(2), Counter(2));
    }

    // Run only as the child of failureShowsBothSides.
    void failingRecordCompareChild()
    {
        if (!qEnvironmentVariableIsSet(ChildVariable))
            QSKIP("runs only as the child of failureShowsBothSides");
        // The names of these two variables appear in the output that failureShowsBothSides looks
        // for, so renaming them breaks that test.
        const Badge actual(1, QStringLiteral("Ann"));
        const Badge expected(2, QStringLiteral("Bob"));
        QCOMPARE(actual, expected);
    }

    void failureShowsBothSides()
    {
        QProcess child;
        // setProcessEnvironment replaces the child's whole environment, so it starts from a copy
        // of the current one.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(ChildVariable), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // runTestClasses takes "-class" and its value and hands the function name on to QTest.
        // Without that name the child would also run failureShowsBothSides and start a child of
        // its own.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("-class"), QStringLiteral("ToStringCompareTest"),
                     QStringLiteral("failingRecordCompareChild")});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAll());
        QVERIFY2(child.exitCode() != 0, qPrintable(output));
        QVERIFY2(output.contains(QLatin1String("Compared values are not the same")), qPrintable(output));
        QVERIFY2(output.contains(QLatin1String("Actual   (actual)  : Badge(id=1, name=Ann)")), qPrintable(output));
        QVERIFY2(output.contains(QLatin1String("Expected (expected): Badge(id=2, name=Bob)")), qPrintable(output));
    }
};

TOLVAR_TEST_CLASS(ToStringCompareTest)

#include "tst_to_string_compare.moc"
