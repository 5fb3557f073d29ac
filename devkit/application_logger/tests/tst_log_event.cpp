/*
 * Checks the text forms of a log event, the level table and the limits that the logger settings
 * put on their values. Most event tests build their input with eventWith(), which fixes the line
 * number 97 and the time 14:03:07:045, so that whole output lines can be compared. The tests share
 * no state; those with a _data() partner run once for each of its rows.
 */
#include "application_logger/application_logger_settings.h"
#include "application_logger/log_event.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QDateTime>
#include <QTest>

namespace {

qint64 todayAtLocal(int hour, int minute, int second, int millis)
{
    // The time is set in the local zone and formattedLine() turns it back to local time, so the
    // expected text holds in whatever zone the tests run.
    return QDateTime(QDate::currentDate(), QTime(hour, minute, second, millis), Qt::LocalTime).toMSecsSinceEpoch();
}

LogEvent eventWith(const QString &function, const QString &message, LogLevel level = LogLevel::Critical)
{
    return LogEvent(level, QStringLiteral("default"), QStringLiteral("tcp_socket_worker.cpp"), function, 97, 2, message,
                    todayAtLocal(14, 3, 7, 45));
}

} // namespace

class LogEventTest : public QObject {
    Q_OBJECT

private slots:
    void exampleLine_data()
    {
        QTest::addColumn<QString>("function");
        // Three spellings of one method: return type, calling convention, "(void)" and outer
        // namespace must all drop out and leave the same line.
        QTest::newRow("gcc") << "void TcpSocketWorker::onSocketReadyRead()";
        QTest::newRow("msvc") << "void __thiscall TcpSocketWorker::onSocketReadyRead(void)";
        QTest::newRow("namespaced") << "void tolvar_server_impl::TcpSocketWorker::onSocketReadyRead()";
    }
    void exampleLine()
    {
        QFETCH(QString, function);
        const LogEvent event = eventWith(function, QStringLiteral("Cannot create NetworkMessage from DataFrame."));
        QCOMPARE(event.formattedLine(),
                 QByteArray("14:03:07:045 CRITICAL TcpSocketWorker::onSocketReadyRead:97 - Cannot create "
                            "NetworkMessage from DataFrame."));
        QCOMPARE(event.shortFunctionName(), QStringLiteral("TcpSocketWorker::onSocketReadyRead"));
    }

    void shortFunctionName_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("expected");
        // Template arguments go as well as the "[with ...]" part, and the outer "ns" is cut
        // because only the last two name parts stay.
        QTest::newRow("template member") << "QString ns::FlatSet<T>::toString() const [with T = long long int]"
                                         << "FlatSet::toString";
        // A lambda is reported under the function that contains it.
        QTest::newRow("lambda") << "ns::Engine::start()::<lambda()>"
                                << "Engine::start";
        QTest::newRow("free function") << "int main(int, char**)"
                                       << "main";
        // Qt compares a null and an empty QString as equal, so this row does not tell which of
        // them comes back.
        QTest::newRow("no function") << QString() << QString();
    }
    void shortFunctionName()
    {
        QFETCH(QString, function);
        QFETCH(QString, expected);
        QCOMPARE(eventWith(function, QString()).shortFunctionName(), expected);
    }

    void levelNamesInLines()
    {
        const QList<LogLevel> levels = LogLevel::allValues();
        QCOMPARE(levels.size(), 5);
        const QStringList names {"FATAL", "CRITICAL", "WARNING", "INFO", "DEBUG"};
        for (int i = 0; i < levels.size(); ++i) {
            // The list's order and the enum's numbers must agree, since i also picks the expected
            // name.
            QCOMPARE(levels.at(i).intValue(), i);
            QVERIFY(eventWith(QStringLiteral("void A::f()"), QStringLiteral("x"), levels.at(i))
                        .formattedLine()
                        .startsWith("14:03:07:045 " + names.at(i).toLatin1() + " A::f:97 - "));
        }
        QCOMPARE(LogLevel::fromQtMsgType(QtInfoMsg), LogLevel(LogLevel::Info));
        QCOMPARE(LogLevel::fromQtMsgType(QtFatalMsg), LogLevel(LogLevel::Fatal));
        // 42 is no Qt message type and falls to the least severe level.
        QCOMPARE(LogLevel::fromQtMsgType(QtMsgType(42)), LogLevel(LogLevel::Debug));
    }

    void unexpectedLevelName()
    {
        // Must exist before name() is called, because the critical line is logged during that
        // call.
        test_support::LogCapture capture;
        QCOMPARE(LogLevel(7).name(), QStringLiteral("7"));
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Unexpected m_value: \"7\"")});
        QCOMPARE(capture.records().first().type, QtCriticalMsg);
    }

    void unescaping_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quoted line break") << "\"first\\r\\nsecond\""
                                           << "\"first\r\nsecond\"";
        // A single CR or LF also becomes the full pair, so "a\rb\nc" ends up with two CR LF
        // breaks.
        QTest::newRow("lone cr and lf") << "\"a\\rb\\nc\""
                                        << "\"a\r\nb\r\nc\"";
        // The doubled backslash stays doubled, while the backslash and n that begin "\new" are
        // read as a line break, leaving "ew" on the next line.
        QTest::newRow("windows path") << "\"C:\\\\data\\new\""
                                      << "\"C:\\\\data\r\new\"";
        QTest::newRow("tab and quote") << "\"a\\tb \\\"c\\\"\""
                                       << "\"a\tb \"c\"\"";
        QTest::newRow("plain") << "nothing to do"
                               << "nothing to do";
    }
    void unescaping()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(LogEvent::unescapedMessage(message), expected);
    }

    void preTagsLeaveLinesButNotMessages()
    {
        const LogEvent event = eventWith(QStringLiteral("void A::f()"), QStringLiteral("[pre]a[/pre] [pre]b"));
        // The tags vanish and the blank between them stays, which gives "a b"; the stored message
        // below still has them.
        QCOMPARE(event.formattedLine(), QByteArray("14:03:07:045 CRITICAL A::f:97 - a b"));
        QCOMPARE(event.message(), QStringLiteral("[pre]a[/pre] [pre]b"));
    }

    void nullValues()
    {
        const LogEvent event;
        QVERIFY(event.isNull());
        QCOMPARE(event.level(), LogLevel(LogLevel::Fatal));
        QCOMPARE(event.line(), 0);
        QCOMPARE(event.timeUtcMillis(), qint64(0));
        QVERIFY(!eventWith(QString(), QString()).isNull());

        const ApplicationLoggerSettings settings;
        QVERIFY(settings.isNull());
        QVERIFY(!settings.consoleOutput() && !settings.fileOutput() && !settings.filterEnabled());
        // Default settings differ from a default event here: Critical, not Fatal.
        QCOMPARE(settings.level(), LogLevel(LogLevel::Critical));
        QCOMPARE(settings.maxFileSize(), qint64(0));
        QCOMPARE(settings.maxFileCount(), 0);
    }

    void settingsClamps_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("expectedSize");
        QTest::addColumn<int>("expectedCount");
        // The accepted ranges are 1 MiB to 1 GiB for the size and 1 to 1024 for the count; a value
        // outside moves to the nearer end.
        QTest::newRow("zeros") << qint64(0) << 0 << qint64(1048576) << 1;
        QTest::newRow("negative") << qint64(-5) << -5 << qint64(1048576) << 1;
        // The first factor is a qint64 so that 5 GiB is computed in 64 bits; as int the product
        // would overflow.
        QTest::newRow("too large") << qint64(5) * 1024 * 1024 * 1024 << 5000 << qint64(1073741824) << 1024;
        QTest::newRow("inside") << qint64(2000000) << 10 << qint64(2000000) << 10;
    }
    void settingsClamps()
    {
        QFETCH(qint64, size);
        QFETCH(int, count);
        QFETCH(qint64, expectedSize);
        QFETCH(int, expectedCount);
        const ApplicationLoggerSettings settings(true, false, LogLevel::Debug, size, count, false, QString());
        QVERIFY(!settings.isNull());
        QCOMPARE(settings.maxFileSize(), expectedSize);
        QCOMPARE(settings.maxFileCount(), expectedCount);
    }
};

TOLVAR_TEST_CLASS(LogEventTest)
#include "tst_log_event.moc"
