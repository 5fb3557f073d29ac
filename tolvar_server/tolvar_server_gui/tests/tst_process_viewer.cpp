/*
 * Checks the text view that shows a server process's output mixed with process and log events.
 * Some tests append text directly, others emit on the shared ApplicationLogger, and others attach
 * a QProcess running a stub program whose behaviour is chosen through an environment variable. The
 * results are read back from the viewer's plain text, or from the layout formats where colours
 * matter. For process tests the viewer is attached before the stub starts, so that it sees the
 * first state change.
 */
#include "application_logger/application_logger.h"
#include "gui_test_home.h"
#include "test_support/test_registry.h"
#include "tolvar_server_gui/process_viewer.h"

#include <QProcess>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

// Text that ends in a line break gives an empty last element: "a\n" becomes "a" and "".
QStringList lines(const ProcessViewer &viewer)
{
    return viewer.toPlainText().split(QLatin1Char('\n'));
}

// Runs the stand-in program in the given mode with the viewer watching.
void startStub(QProcess *process, const QString &mode)
{
    // Starts from the system environment because setProcessEnvironment() replaces the whole set,
    // and the stub may need the inherited variables to run.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TOLVAR_STUB_MODE"), mode);
    process->setProcessEnvironment(environment);
    process->setProgram(QStringLiteral(SERVER_STUB_PATH));
    process->start();
}

// Waits after the kill so that the QProcess is not destroyed while its program is still running.
// The wait is limited to five seconds.
void stopStub(QProcess *process)
{
    process->kill();
    process->waitForFinished(5000);
}

} // namespace

class ProcessViewerTest : public QObject {
    Q_OBJECT

private:
    GuiTestHome m_home;

private slots:
    void initTestCase()
    {
        m_home.install(QStringLiteral("Tolvar Server GUI viewer"));
        ApplicationLogger::global();
    }

    void lineEndsCollapseAndEventsFollowText()
    {
        ProcessViewer viewer;
        // The four characters between a and b become a single line break, so empty lines in the
        // output disappear.
        viewer.appendText(QStringLiteral("a\r\n\r\nb\r\n"));
        QCOMPARE(viewer.toPlainText(), QStringLiteral("a\nb\n"));

        viewer.clear();
        viewer.appendText(QStringLiteral("abc"));
        viewer.appendMessage(LogLevel::Info, QStringLiteral("Process started."));
        const QStringList shown = lines(viewer);
        // The event continues the unfinished line "abc" and ends with a line break of its own,
        // which leaves an empty second line.
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.at(0).startsWith(QStringLiteral("abc")));
        QVERIFY(shown.at(0).contains(QStringLiteral(" INFO ")));
        QVERIFY(shown.at(0).endsWith(QStringLiteral("Process started.")));
        QCOMPARE(shown.at(1), QString());

        // Markup and links stay text.
        viewer.clear();
        viewer.appendText(QStringLiteral("<b>x</b> <a href=\"http://127.0.0.1/\">link</a>\n"));
        QCOMPARE(viewer.toPlainText(), QStringLiteral("<b>x</b> <a href=\"http://127.0.0.1/\">link</a>\n"));
        // toHtml() escapes angle brackets that are plain text, so the raw tag must not turn up in
        // it.
        QVERIFY(!viewer.document()->toHtml().contains(QStringLiteral("<b>x")));
    }

    void keepsTheLastThousandBlocks()
    {
        ProcessViewer viewer;
        QString text;
        for (int i = 0; i < ProcessViewer::MaxBlockCount; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        viewer.appendText(text);
        QCOMPARE(viewer.document()->blockCount(), ProcessViewer::MaxBlockCount);
        QCOMPARE(lines(viewer).first(), QStringLiteral("line 1"));
        QCOMPARE(lines(viewer).at(998), QStringLiteral("line 999"));

        viewer.clear();
        viewer.appendMessage(LogLevel::Warning, QStringLiteral("after clear"));
        QVERIFY(viewer.toPlainText().contains(QStringLiteral("WARNING")));
        // One block for the message and one empty block after its line break; nothing from before
        // clear() remains.
        QCOMPARE(viewer.document()->blockCount(), 2);
    }

    void logEventsWithoutBacklog()
    {
        // Emitted while no viewer exists. A viewer shows just the events that arrive after its
        // construction, so this text must not appear later.
        emit ApplicationLogger::global()->logEvent(
            LogEvent(LogLevel::Info, QString(), QString(), QString(), 0, 0, QStringLiteral("before the view"), 0));
        ProcessViewer viewer;
        QCOMPARE(viewer.toPlainText(), QString());
        emit ApplicationLogger::global()->logEvent(
            LogEvent(LogLevel::Info, QString(), QString(), QString(), 0, 0, QStringLiteral("after"), 0));
        QVERIFY(viewer.toPlainText().endsWith(QStringLiteral("after\n")));
        QVERIFY(!viewer.toPlainText().contains(QStringLiteral("before the view")));
    }

    void outputChunks_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("shown");
        // The hex digits after "bytes:" are what the stub writes. With none, the viewer must add
        // no text besides the event lines.
        QTest::newRow("empty") << QStringLiteral("bytes:") << QString();
        QTest::newRow("nul only") << QStringLiteral("bytes:00") << QString();
        // Two writes, "a\0b" and "cd\n": the rest of a chunk after a NUL goes.
        QTest::newRow("after nul dropped") << QStringLiteral("bytes:61006263640a") << QStringLiteral("acd\n");
        // ü as C3 BC, split between two writes.
        QTest::newRow("split character") << QStringLiteral("bytes:c3bc0a") << QStringLiteral("\u00fc\n");
    }

    void outputChunks()
    {
        QFETCH(QString, mode);
        QFETCH(QString, shown);
        QProcess process;
        ProcessViewer viewer;
        viewer.setProcess(&process);
        startStub(&process, mode);
        QVERIFY(process.waitForStarted(5000));
        // Keeps the event loop running long enough for the separate writes to arrive. The stub is
        // not expected to exit by itself, so there is no finish to wait for.
        QTest::qWait(600);
        QString output;
        // Leaves out the event lines and rebuilds the output. Every kept line gets a line break,
        // also the last, which had none, so one is chopped off afterwards: "acd" and "" give
        // "acd\n\n", then "acd\n".
        for (const QString &line : lines(viewer)) {
            if (!line.contains(QStringLiteral(" - Process ")))
                output += line + QLatin1Char('\n');
        }
        output.chop(1);
        QCOMPARE(output, shown);
        stopStub(&process);
    }

    void crashLinesInOrder()
    {
        QProcess process;
        ProcessViewer viewer;
        viewer.setProcess(&process);
        startStub(&process, QStringLiteral("crash"));
        // The process signals are delivered during this wait, so the viewer already holds the
        // crash lines when it returns.
        QVERIFY(process.waitForFinished(5000));
        QStringList events;
        for (const QString &line : lines(viewer)) {
            // Splits an event line of the form "time LEVEL - message". The level is the second
            // word and the message starts three characters after the dash's leading space; lines
            // without " - " are skipped.
            const int dash = line.indexOf(QStringLiteral(" - "));
            if (dash < 0)
                continue;
            const QString level = line.section(QLatin1Char(' '), 1, 1);
            events << level + QLatin1Char(' ') + line.mid(dash + 3);
        }
        // Matched by pattern because the error text in the middle is not fixed. The next two
        // events must then follow directly: first the state change, then the exit code.
        const int crashed =
            events.indexOf(QRegularExpression(QStringLiteral("^CRITICAL ProcessError: .* \\(Crashed\\)$")));
        QVERIFY2(crashed >= 0, qPrintable(events.join(QLatin1Char('|'))));
        QCOMPARE(events.mid(crashed + 1, 2),
                 QStringList({QStringLiteral("DEBUG Process state changed to NotRunning."),
                              QStringLiteral("FATAL Process crashed. Exit code: %1.").arg(process.exitCode())}));
        QCOMPARE(events.first(), QStringLiteral("DEBUG Process state changed to Starting."));
    }

    void highlighting_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("background");
        const QColor none;
        // The time takes 12 characters and a space follows, so WARNING starts at 13 and is 7 long.
        QTest::newRow("warning after time")
            << QStringLiteral("12:34:56:789 WARNING x") << 13 << 7 << QColor(Qt::black) << QColor(Qt::yellow);
        // Lower case counts as well, and a colon may end the word.
        QTest::newRow("info and colon") << QStringLiteral("info: x") << 0 << 4 << QColor(Qt::white) << QColor(Qt::blue);
        QTest::newRow("fatal") << QStringLiteral("1 FATAL x") << 2 << 5 << QColor(Qt::white) << QColor(0x80, 0, 0);
        QTest::newRow("critical") << QStringLiteral("CRITICAL x") << 0 << 8 << QColor(Qt::white) << QColor(Qt::red);
        QTest::newRow("debug") << QStringLiteral("DEBUG x") << 0 << 5 << QColor(Qt::black) << QColor(Qt::white);
        // No highlighting for the last three rows: the level must be a whole word, something must
        // follow it, and no letter may come before it. A start of -1 marks such a row, and its
        // colours are not compared.
        QTest::newRow("infos") << QStringLiteral("INFOS x") << -1 << 0 << none << none;
        QTest::newRow("level ends line") << QStringLiteral("12:00 INFO") << -1 << 0 << none << none;
        QTest::newRow("letter first") << QStringLiteral("x INFO y") << -1 << 0 << none << none;
    }

    void highlighting()
    {
        QFETCH(QString, line);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QColor, foreground);
        QFETCH(QColor, background);
        ProcessViewer viewer;
        viewer.appendText(line + QLatin1Char('\n'));
        // The highlighter puts its colours on the block's layout, not into the document's own
        // character formats, so they are read from there.
        const QVector<QTextLayout::FormatRange> formats = viewer.document()->firstBlock().layout()->formats();
        if (start < 0) {
            QVERIFY(formats.isEmpty());
            return;
        }
        // Exactly one range, covering the level word alone; the rest of the line keeps its normal
        // look.
        QCOMPARE(formats.size(), 1);
        QCOMPARE(formats.first().start, start);
        QCOMPARE(formats.first().length, length);
        QCOMPARE(formats.first().format.foreground().color(), foreground);
        QCOMPARE(formats.first().format.background().color(), background);
    }
};

TOLVAR_TEST_CLASS(ProcessViewerTest)
#include "tst_process_viewer.moc"
