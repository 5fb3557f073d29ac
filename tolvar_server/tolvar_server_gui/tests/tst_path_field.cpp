/*
 * Drives the browse button and dialog of FileSystemEntityLineEdit without a user. A helper opens
 * the dialog, waits for it to become visible, records the folder it shows and then runs a step
 * given by the test, which accepts or rejects it. The tests use this to check the start folder,
 * the text after a choice or a cancel, and the dialog's mode and labels for directories and files.
 */
#include "test_support/test_registry.h"
#include "tolvar_server_gui/file_system_entity_line_edit.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs the browse dialog: the dialog's modal loop blocks the caller, so the
// step on the open dialog runs from a timer inside that loop.
void browseAnd(FileSystemEntityLineEdit *edit, const std::function<void(QFileDialog *)> &step,
               QString *startFolderOut = nullptr)
{
    QString startFolder;
    QTimer poll;
    poll.setInterval(10);
    // The dialog is looked up on each tick because it does not exist until browse() runs.
    // Capturing by reference works since the timer is a local that ends together with the captured
    // variables.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = edit->findChild<QFileDialog *>();
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the step, so that a later tick cannot run the step twice.
        poll.stop();
        // Read before the step, which may move the dialog to another folder.
        startFolder = dialog->directory().absolutePath();
        step(dialog);
    });
    poll.start();
    edit->browse();
    // Runs events until the step has happened and the dialog object is gone, so a second call
    // cannot find the old dialog. On a timeout the macro returns from this helper and
    // startFolderOut stays unset.
    QTRY_VERIFY_WITH_TIMEOUT(!startFolder.isNull() && !edit->findChild<QFileDialog *>(), 10000);
    if (startFolderOut)
        *startFolderOut = startFolder;
}

} // namespace

class PathFieldTest : public QObject {
    Q_OBJECT

private slots:
    void startFolder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString own = QDir(QCoreApplication::applicationDirPath()).absolutePath();
        const QString tempRoot = QDir(QDir::tempPath()).absolutePath();
        // Empty text and a path that does not exist both fall back to the application's own
        // folder.
        QTest::newRow("empty") << QString() << own;
        QTest::newRow("missing path") << QStringLiteral("/no/such/folder/here") << own;
        // The parent is opened so that the folder itself appears in the list: "/tmp" opens "/".
        QTest::newRow("existing folder opens its parent") << QDir::tempPath() << QFileInfo(tempRoot).absolutePath();
    }

    void startFolder()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        FileSystemEntityLineEdit edit(FileSystemEntityLineEdit::EntityType::Directory);
        edit.setText(text);
        QString start;
        browseAnd(
            &edit, [](QFileDialog *dialog) { dialog->reject(); }, &start);
        QCOMPARE(start, expected);
        QCOMPARE(edit.text(), text);
    }

    void chosenFolderReplacesTheText()
    {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        QVERIFY(QDir(temp.path()).mkdir(QStringLiteral("storage")));
        const QString chosen = QDir(temp.path()).absoluteFilePath(QStringLiteral("storage"));
        FileSystemEntityLineEdit edit(FileSystemEntityLineEdit::EntityType::Directory);
        edit.setText(temp.path());
        // Counts editingFinished signals; a choice made in the dialog replaces the text without
        // emitting one.
        QSignalSpy finished(&edit, &QLineEdit::editingFinished);
        browseAnd(&edit, [&](QFileDialog *dialog) {
            QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
            QVERIFY(dialog->testOption(QFileDialog::ReadOnly));
            QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
            QCOMPARE(dialog->labelText(QFileDialog::Accept), QStringLiteral("Select"));
            QCOMPARE(dialog->labelText(QFileDialog::FileName), QStringLiteral("Directory:"));
            // Nothing picked in the list: the folder shown is the choice.
            dialog->setDirectory(chosen);
            // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the
            // call through the base still runs the file dialog's version.
            static_cast<QDialog *>(dialog)->accept();
        });
        QCOMPARE(edit.text(), chosen);
        QCOMPARE(finished.size(), 0);

        edit.setText(QStringLiteral("/kept"));
        browseAnd(&edit, [](QFileDialog *dialog) { dialog->reject(); });
        QCOMPARE(edit.text(), QStringLiteral("/kept"));
    }

    void browseButton()
    {
        FileSystemEntityLineEdit edit(FileSystemEntityLineEdit::EntityType::File);
        // The widget is shown first so that it is laid out and the button's position below has a
        // meaning.
        edit.show();
        auto *button = edit.findChild<QAbstractButton *>();
        QVERIFY(button);
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(button->x() > edit.width() / 2);
        browseAnd(&edit, [](QFileDialog *dialog) {
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
            QCOMPARE(dialog->labelText(QFileDialog::FileName), QStringLiteral("File:"));
            dialog->reject();
        });
    }
};

TOLVAR_TEST_CLASS(PathFieldTest)

#include "tst_path_field.moc"
