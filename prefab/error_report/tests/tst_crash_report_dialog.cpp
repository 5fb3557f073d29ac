/*
 * Tests the report text, the dialog and the hand-over of a crash from a worker thread to the GUI
 * thread. The text tests pass fixed readings and compare whole sections; the widget tests edit,
 * save and copy, then compare the bytes. The two threading tests start a worker that reports a
 * crash, once with the GUI thread's event loop running and once with it blocked. They share the
 * static hand-over timeout, which the second one shortens and sets back. The application's names
 * and its configuration are set up once, before the other tests.
 */
#include "application_config_core/application_config.h"
#include "error_report/crash_report_dialog.h"
#include "error_report/impl/crash_report_dialog_impl.h"
#include "system_info_kit/cpu_info.h"
#include "system_info_kit/memory_use_info.h"
#include "system_info_kit/os_info.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_gui/mbutton.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

// The text between a section's title line and the next section's.
QString section(const QString &text, const QString &title)
{
    // The result includes this title line, so the expected strings start with it too.
    const QString head = QStringLiteral("-------------------- ") + title + QLatin1Char('\n');
    const int start = text.indexOf(head);
    // A marker instead of an empty string, so that a failed comparison says what went wrong.
    if (start < 0)
        return QStringLiteral("<missing>");
    // The search starts behind the section's own title, which it would otherwise find again. The
    // last section has no follower and runs to the end of the text.
    const int next = text.indexOf(QStringLiteral("-------------------- "), start + head.size());
    return text.mid(start, next < 0 ? -1 : next - start);
}

error_report_impl::CrashReportDialogImpl *openDialog()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        // dynamic_cast because the dialog class has no Q_OBJECT, which qobject_cast would need. A
        // dialog that was closed but not yet deleted is hidden and counts as none.
        if (auto *dialog = dynamic_cast<error_report_impl::CrashReportDialogImpl *>(widget))
            return dialog->isVisible() ? dialog : nullptr;
    }
    return nullptr;
}

} // namespace

// Qt Test runs initTestCase() first and then the other private slots in the order they are
// declared.
class CrashReportDialogTest : public QObject {
    Q_OBJECT

private:
    ApplicationConfig *m_config = nullptr;
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        // Set before the configuration object is constructed below, so that the temporary
        // directory and the names are in place by then. The name and version come back in the
        // expected texts.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/config")));
        QCoreApplication::setOrganizationName(QStringLiteral("Tolvar"));
        QCoreApplication::setApplicationName(QStringLiteral("Tolvar Server GUI"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0.1"));
        m_config = new ApplicationConfig(qApp);
    }

    void systemInfoTextBySection()
    {
        const OsInfo os(QStringLiteral("Debian"), {QStringLiteral("init"), QStringLiteral("bash")});
        const CpuInfo cpu(QStringLiteral("Test CPU"), false);
        // In bytes: the total, the free and the process's own memory. Whole MiB are printed,
        // rounded down: 3145728 gives 3, 1048575 is one byte short of a MiB and gives 0, and
        // 1048576 gives 1.
        const MemoryUseInfo memory(1048576 * 3, 1048575, 1048576);
        const QString text = CrashReportDialog::systemInfoText(os, cpu, memory);
        QCOMPARE(section(text, QStringLiteral("Application Info")),
                 QStringLiteral("-------------------- Application Info\n\nApplication Name: Tolvar Server GUI"
                                "\nApplication Version: 1.0.0.1\nDistribution Channel: Web\n\n"));
        QCOMPARE(section(text, QStringLiteral("Process Info")),
                 QStringLiteral("-------------------- Process Info\n\nProcess Use RAM (MB): 1"
                                "\nProcess Binary Translated: false\n\n"));
        QCOMPARE(section(text, QStringLiteral("Hardware Info")),
                 QStringLiteral("-------------------- Hardware Info\n\nCPU Name: Test CPU"
                                "\nSystem Total RAM (MB): 3\nSystem Free RAM (MB): 0\n\n"));
        // The process names are joined with "\r\n", while the lines of the report itself break
        // with "\n".
        QCOMPARE(section(text, QStringLiteral("OS Info")),
                 QStringLiteral("-------------------- OS Info\n\nOS Name: Debian\nOS Processes: init\r\nbash\n\n"));
        // A section without values: the title's line break followed by the two that end the
        // section.
        QCOMPARE(section(text, QStringLiteral("Active Profiles")),
                 QStringLiteral("-------------------- Active Profiles\n\n\n"));
        // Just the head is compared, not the log lines behind it.
        QVERIFY(section(text, QStringLiteral("Logs")).startsWith(QStringLiteral("-------------------- Logs\n\n")));

        // Null readings print as empty and zero.
        const QString nulls = CrashReportDialog::systemInfoText(OsInfo(), CpuInfo(), MemoryUseInfo());
        QVERIFY(nulls.contains(QStringLiteral("\nCPU Name: \nSystem Total RAM (MB): 0\nSystem Free RAM (MB): 0\n")));
        QVERIFY(nulls.contains(QStringLiteral("\nOS Name: \nOS Processes: \n\n")));
    }

    void dialogShowsReportWithoutHeader()
    {
        // On the heap and not deleted here, since closing the dialog deletes it.
        auto *dialog = new error_report_impl::CrashReportDialogImpl(QStringLiteral("report text"), nullptr);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Fatal Error - Tolvar Server GUI"));
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        error_report_impl::ErrorReportEditWidget *edit = dialog->editWidget();
        // Asked after the window is exposed: before that the label would be invisible in any case
        // and the check would prove nothing.
        QVERIFY(!edit->label()->isVisible());
        QCOMPARE(edit->textEdit()->toPlainText(), QStringLiteral("report text"));
        QCOMPARE(edit->saveAsButton()->text(), QStringLiteral("Save as..."));
        QCOMPARE(edit->copyButton()->text(), QStringLiteral("Copy to Clipboard"));
        QCOMPARE(dialog->minimumSizeHint(), QSize(550, 640));
        QPointer<QDialog> guard(dialog);
        dialog->close();
        // The deletion on close is deferred to the event loop, so the pointer is polled until it
        // clears.
        QTRY_VERIFY(guard.isNull());
    }

    void editedTextIsCopiedAndSaved()
    {
        error_report_impl::ErrorReportEditWidget edit(QStringLiteral("original"), nullptr);
        // Characters outside ASCII, so that the comparison of bytes below also proves the UTF-8
        // encoding.
        edit.textEdit()->setPlainText(QStringLiteral("edited\nline — ü"));
        edit.onCopyButtonClicked();
        QCOMPARE(QApplication::clipboard()->text(QClipboard::Clipboard), QStringLiteral("edited\nline — ü"));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.log"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Longer than the new report: without truncation the remaining 'x' bytes would show up in
        // what is read back.
        old.write(QByteArray(4096, 'x'));
        old.close();
        QVERIFY(edit.saveTo(path));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QStringLiteral("edited\nline — ü").toUtf8());

        test_support::LogCapture log;
        // The directory "missing" does not exist and QFile does not create it, so opening fails.
        QVERIFY(!edit.saveTo(dir.filePath(QStringLiteral("missing/report.log"))));
        QVERIFY(log.anyContains(QStringLiteral("Can't open file for write: ")));
    }

    // Until the user changes it, the report is saved and copied as given:
    // the process list's "\r\n" and the builder's "\n" both kept.
    void untouchedReportKeepsItsLineBreaks_data()
    {
        // Qt Test calls this function first, then runs the test of the same name once per row.
        QTest::addColumn<bool>("typeAndUndo");
        QTest::newRow("untouched") << false;
        QTest::newRow("edit undone") << true;
    }

    void untouchedReportKeepsItsLineBreaks()
    {
        QFETCH(bool, typeAndUndo);
        // Mixes "\n", "\r\n" and a no-break space. The text edit's plain text loses the last two,
        // so the bytes match only if the report comes out as it was given.
        const QString report = QStringLiteral("crash\n\n-------------------- OS Info\n\nOS Processes: init\r\nbash"
                                              "\r\ntolvar_server_app\n\n\u00a0end\r\n");
        error_report_impl::ErrorReportEditWidget edit(report, nullptr);
        if (typeAndUndo) {
            QTextCursor cursor = edit.textEdit()->textCursor();
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(QStringLiteral("x"));
            QVERIFY(edit.textEdit()->toPlainText() != report);
            // Takes back the inserted "x" alone; setting the report had cleared the undo history.
            edit.textEdit()->undo();
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.log"));
        QVERIFY(edit.saveTo(path));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), report.toUtf8());
        edit.onCopyButtonClicked();
        QCOMPARE(QApplication::clipboard()->text(QClipboard::Clipboard), report);

        // A real edit is what goes out.
        QTextCursor cursor = edit.textEdit()->textCursor();
        cursor.movePosition(QTextCursor::Start);
        cursor.insertText(QStringLiteral("note: "));
        QVERIFY(edit.saveTo(path));
        // The file was rewritten in place, so the open handle sees the new content, but its
        // position is still at the end of the first read.
        QVERIFY(saved.seek(0));
        QCOMPARE(saved.readAll(), edit.textEdit()->toPlainText().toUtf8());
        QVERIFY(edit.textEdit()->toPlainText().startsWith(QStringLiteral("note: crash\n")));
    }

    void workerWaitsForTheDialog()
    {
        test_support::LogCapture log;
        std::atomic<bool> returned {false};
        QThread *worker = QThread::create([&returned] {
            CrashReportDialog::onCrashReport(QStringLiteral("worker crash text"));
            returned = true;
        });
        // The dialog runs its own loop inside the GUI thread's turn: a timer
        // looks at it from there and closes it after a while.
        QString shownText;
        // Starts as true, so the test fails if the dialog never stays long enough for the fifth
        // tick.
        bool returnedWhileShown = true;
        QTimer poll;
        poll.setInterval(50);
        int ticksShown = 0;
        connect(&poll, &QTimer::timeout, this, [&] {
            error_report_impl::CrashReportDialogImpl *dialog = openDialog();
            if (dialog == nullptr)
                return;
            if (++ticksShown == 1)
                shownText = dialog->editWidget()->textEdit()->toPlainText();
            // Ticks count only while the dialog is visible, so it stays open for about 200 ms
            // after it was first seen. The flag is read before close(), which lets the worker go
            // on.
            if (ticksShown == 5) {
                returnedWhileShown = returned;
                dialog->close();
            }
        });
        poll.start();
        worker->start();
        // Runs the event loop while waiting, which lets the GUI thread take the worker's report.
        // The limit is above the 10 s hand-over timeout.
        QTRY_VERIFY_WITH_TIMEOUT(returned.load(), 20000);
        poll.stop();
        QVERIFY(!returnedWhileShown);
        QVERIFY(shownText.startsWith(QStringLiteral("worker crash text\n\n-------------------- Application Info\n")));
        // Recorded before the user saw it, in the category "crash".
        bool recorded = false;
        for (const test_support::CapturedLog &record : log.records())
            recorded |= record.category == QLatin1String("crash") && record.type == QtCriticalMsg
                        && record.message.startsWith(QStringLiteral("worker crash text"));
        QVERIFY(recorded);
        // The flag is set while the thread is still finishing, and a QThread must not be deleted
        // while it runs.
        QVERIFY(worker->wait(5000));
        delete worker;
    }

    void workerGivesUpOnABlockedGuiThread()
    {
        test_support::LogCapture log;
        // Far below the 10 s the loop below allows, so a worker that gives up in time is clearly
        // told from one that hangs.
        CrashReportDialog::setHandOverTimeoutMs(300);
        std::atomic<bool> returned {false};
        QThread *worker = QThread::create([&returned] {
            CrashReportDialog::onCrashReport(QStringLiteral("blocked gui crash"));
            returned = true;
        });
        worker->start();
        // The GUI thread does not run its loop meanwhile.
        QElapsedTimer timer;
        timer.start();
        // Sleeps without processing events, so nothing queued for the GUI thread can run. The time
        // limit ends the loop even if the worker stays stuck.
        while (!returned && timer.elapsed() < 10000)
            QThread::msleep(20);
        QVERIFY(returned);
        QVERIFY(worker->wait(5000));
        delete worker;
        bool recorded = false;
        for (const test_support::CapturedLog &record : log.records())
            recorded |= record.category == QLatin1String("crash")
                        && record.message.startsWith(QStringLiteral("blocked gui crash"));
        QVERIFY(recorded);
        // The late turn of the loop takes nothing: no dialog appears.
        QTest::qWait(100);
        QVERIFY(openDialog() == nullptr);
        // The timeout is static and would otherwise stay at 300 ms for whatever runs later in this
        // process.
        CrashReportDialog::setHandOverTimeoutMs(CrashReportDialog::HandOverTimeoutMs);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in a .cpp, and it needs
// the complete class before it.
TOLVAR_TEST_CLASS(CrashReportDialogTest)
#include "tst_crash_report_dialog.moc"
