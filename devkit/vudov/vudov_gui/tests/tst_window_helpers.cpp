/*
 * Tests the helpers that remember a window's geometry, show and hide dependent windows with their
 * master, and search the widget tree. The geometry tests write to a real settings file in a
 * temporary folder, so the first slot has to redirect the settings before a keeper or storage is
 * used. A keeper restores when its window is shown and saves after a short delay or at once on
 * hiding, so the tests wait where a delay is due and check directly where it is not. The expected
 * positions assume an 800 x 600 screen. Event filters record orders that cannot be seen
 * afterwards.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_gui/dpi.h"
#include "vudov_gui/widget_ui_prefs_keeper.h"
#include "vudov_gui/widget_util.h"
#include "vudov_gui/window_show_hide_repeater.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace {

// Short enough for the tests, long enough to coalesce a burst.
constexpr int TestSaveDelayMs = 50;

int fileMode(const QString &path)
{
    struct stat info;
    // A failed call gives -1, which no real mode equals, so a missing file fails a comparison
    // instead of passing it.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type and keeps the permission bits together with the set-id and
    // sticky bits.
    return int(info.st_mode & 07777);
}

// Records the order in which watched widgets are shown.
class ShowRecorder : public QObject {
public:
    QStringList shown;

    // Shows are recorded from this call on, and by object name, so the widgets need distinct
    // names.
    void watch(QWidget *widget) { widget->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            shown.append(watched->objectName());
        // False lets the event go on to the widget; recording must not change what is recorded.
        return false;
    }
};

} // namespace

class UiPrefsKeeperTest : public QObject {
    Q_OBJECT

private:
    // A member, so the folder lasts as long as the test object and is there for all slots that
    // write settings.
    QTemporaryDir m_configHome;

    // Frameless, so that the offscreen frame does not move the client area.
    static WidgetUiPrefsKeeper *keep(QWidget *widget, const QString &name)
    {
        // The flag is set before the window is first shown, as changing window flags hides a
        // visible window.
        widget->setWindowFlag(Qt::FramelessWindowHint);
        return new WidgetUiPrefsKeeper(QString(), name, QSize(-1, -1), QSize(320, 200), widget, TestSaveDelayMs);
    }

private slots:
    void initTestCase()
    {
        // QSettings fixes its folder at first use.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configHome.path()));
        // The organisation and application names form the folder and the file name, so both must
        // be set before the path is checked.
        QCoreApplication::setOrganizationName(QStringLiteral("Tolvar Test"));
        QCoreApplication::setApplicationName(QStringLiteral("Keeper Test"));
        // Proves that the redirection worked; otherwise the tests below would write into the
        // user's own settings.
        QCOMPARE(QSettings().fileName(), m_configHome.path() + QStringLiteral("/Tolvar Test/Keeper Test.conf"));
        // The centred and clamped positions below are computed for this screen, so another size is
        // reported here first.
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 600));
    }

    void groupPaths()
    {
        QCOMPARE(UiPrefsStorage(QString(), QStringLiteral("W")).groupPath(), QStringLiteral("common/UiPrefs/W"));
        QCOMPARE(UiPrefsStorage(QStringLiteral("P"), QStringLiteral("W")).groupPath(),
                 QStringLiteral("profile/P/UiPrefs/W"));
        // An empty profile selects the common branch, and an empty widget name drops its segment
        // without leaving a slash at the end.
        QCOMPARE(UiPrefsStorage(QString(), QString()).groupPath(), QStringLiteral("common/UiPrefs"));
        UiPrefsStorage(QStringLiteral("P"), QStringLiteral("W")).setValue(QStringLiteral("extra"), 7);
        // Reading through plain QSettings with the full key shows where the value lands, not
        // merely that the storage finds it again.
        QCOMPARE(QSettings().value(QStringLiteral("profile/P/UiPrefs/W/extra")).toInt(), 7);
    }

    void firstRunCentresTheDefaultSize()
    {
        QWidget window;
        window.setWindowFlag(Qt::FramelessWindowHint);
        // No hints and no sizes given: the storage's 320 x 200.
        new WidgetUiPrefsKeeper(QString(), QStringLiteral("FirstRun"), &window);
        window.show();
        const QSize size = Dpi(&window).scaled(QSize(320, 200));
        // At 96 DPI this is (800 - 320) / 2 = 240 and (600 - 200) / 2 = 200. The size is scaled
        // first, so the window stays centred at other resolutions too.
        QCOMPARE(window.geometry(), QRect(QPoint((800 - size.width()) / 2, (600 - size.height()) / 2), size));
    }

    void storedGeometryIsRestoredOnScreen_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QRect>("restored");
        QTest::newRow("inside") << QRect(30, 40, 400, 300) << QRect(30, 40, 400, 300);
        QTest::newRow("below minimum keeps top-left") << QRect(50, 60, 100, 100) << QRect(50, 60, 320, 200);
        // The right edge would be at 600 + 400 = 1000, 200 past the screen, so x goes back to 400
        // and the size is kept.
        QTest::newRow("half off the right edge") << QRect(600, 100, 400, 300) << QRect(400, 100, 400, 300);
        QTest::newRow("above the top edge") << QRect(100, -100, 400, 300) << QRect(100, 0, 400, 300);
        // Moving cannot make this one fit, so it is cut to the screen.
        QTest::newRow("oversized is cut") << QRect(0, 0, 1000, 900) << QRect(0, 0, 800, 600);
        // With no part on a screen there is no edge to move it to, so it is centred: (800 - 400) /
        // 2 = 200 and (600 - 300) / 2 = 150.
        QTest::newRow("on no screen is centred") << QRect(2000, 2000, 400, 300) << QRect(200, 150, 400, 300);
    }

    void storedGeometryIsRestoredOnScreen()
    {
        QFETCH(QRect, stored);
        QFETCH(QRect, restored);
        // The row's tag makes the group unique, so a geometry saved by one row is never read by
        // another.
        const QString name = QStringLiteral("Stored-") + QTest::currentDataTag();
        // The value has to be stored before the window is shown, since that is when it is
        // restored.
        UiPrefsStorage(QString(), name).setValue(QStringLiteral("geometry"), stored);
        QWidget window;
        keep(&window, name);
        window.show();
        QCOMPARE(window.geometry(), restored);
    }

    void maximisedKeepsTheNormalGeometry()
    {
        const QString name = QStringLiteral("Maximised");
        const QRect normal(100, 100, 400, 300);
        {
            // The inner scope destroys the first window before the second one is made under the
            // same name, as happens between two runs of a program.
            QWidget window;
            keep(&window, name);
            window.show();
            window.setGeometry(normal);
            // The delayed save must have written the normal geometry before the window is
            // maximised, or there would be none to preserve.
            QTRY_COMPARE(UiPrefsStorage(QString(), name).value(QStringLiteral("geometry")).toRect(), normal);
            window.showMaximized();
            QTRY_COMPARE(window.geometry(), QRect(0, 0, 800, 600));
            // Read without retrying: the state must already be stored when the window has reached
            // its full size.
            QCOMPARE(UiPrefsStorage(QString(), name).value(QStringLiteral("windowState")).toInt(),
                     int(Qt::WindowMaximized));
            // The maximised resize's delayed save leaves the geometry alone.
            QTest::qWait(2 * TestSaveDelayMs);
            QCOMPARE(UiPrefsStorage(QString(), name).value(QStringLiteral("geometry")).toRect(), normal);
        }
        QWidget window;
        keep(&window, name);
        // A null rect means that nothing has been recorded yet.
        QRect geometryWhenMaximised;
        // The geometry is applied before the state.
        struct Recorder : QObject {
            QWidget *window = nullptr;
            QRect *geometry = nullptr;
            bool eventFilter(QObject *, QEvent *event) override
            {
                // The null check keeps the geometry of the first maximised event, so later events
                // cannot replace it with the full-screen size.
                if (event->type() == QEvent::WindowStateChange && window->isMaximized() && geometry->isNull())
                    *geometry = window->geometry();
                return false;
            }
        } recorder;
        recorder.window = &window;
        recorder.geometry = &geometryWhenMaximised;
        window.installEventFilter(&recorder);
        window.show();
        QVERIFY(window.isMaximized());
        // If the state came first, the normal geometry would be lost and leaving the maximised
        // state could not bring it back.
        QCOMPARE(geometryWhenMaximised, normal);
        QTRY_COMPARE(window.size(), QSize(800, 600));
        window.removeEventFilter(&recorder);
    }

    void burstOfMovesSavesOnce()
    {
        const QString name = QStringLiteral("Burst");
        QWidget window;
        WidgetUiPrefsKeeper *keeper = keep(&window, name);
        QSignalSpy spy(keeper, &WidgetUiPrefsKeeper::uiPrefsEvent);
        QStringList names;
        // The event carries a pointer to its storage, so the path is copied out during the signal
        // and the storage need not be kept.
        connect(keeper, &WidgetUiPrefsKeeper::uiPrefsEvent, this,
                [&names](UiPrefsEvent event) { names.append(event.storage->groupPath()); });
        window.show();
        // Loading is finished when show() returns, so no wait is needed here.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.takeFirst().at(0).value<UiPrefsEvent>().type, int(UiPrefsEvent::Loaded));
        // Showing the window may itself lead to a delayed save. It is given time to pass and then
        // cleared, so that it is not counted with the moves.
        QTest::qWait(2 * TestSaveDelayMs);
        spy.clear();

        // Five moves, to x = 10, 20, 30, 40 and 50, with no return to the event loop in between,
        // so they fall within one delay of 50 ms.
        for (int x = 10; x <= 50; x += 10)
            window.move(x, 20);
        QTRY_COMPARE(spy.count(), 1);
        // A second save would come within this time; without the wait the count of 1 might just be
        // taken too early.
        QTest::qWait(2 * TestSaveDelayMs);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<UiPrefsEvent>().type, int(UiPrefsEvent::Saved));
        QCOMPARE(names.last(), QStringLiteral("common/UiPrefs/Burst"));
        // The one save holds the last position, so no move is lost by joining them.
        QCOMPARE(UiPrefsStorage(QString(), name).value(QStringLiteral("geometry")).toRect().topLeft(), QPoint(50, 20));

        // Hiding saves at once.
        spy.clear();
        window.hide();
        // There is no wait before this check: a save left to the timer would still be missing.
        QCOMPARE(spy.count(), 1);
    }

    void settingsFileStaysPrivate()
    {
        // The settings store narrows the file to 0600; the keeper's writes go
        // through Qt's atomic rewrite, which keeps the mode.
        QSettings().sync();
        const QString path = QSettings().fileName();
        QVERIFY(QFile::exists(path));
        // Setting the mode explicitly makes the starting point independent of the process's umask.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(fileMode(path), 0600);
        QWidget window;
        keep(&window, QStringLiteral("Private"));
        window.show();
        // Hiding makes the keeper save without its delay, and the sync below then rewrites the
        // file.
        window.hide();
        QSettings().sync();
        // Shows that the keeper really stored something; an unchanged mode would prove nothing if
        // no write had taken place.
        QVERIFY(UiPrefsStorage(QString(), QStringLiteral("Private")).value(QStringLiteral("geometry")).isValid());
        QCOMPARE(fileMode(path), 0600);
    }
};

class WindowHelpersTest : public QObject {
    Q_OBJECT

private slots:
    void repeaterShowsInActivationOrder()
    {
        QWidget master;
        QWidget a;
        QWidget b;
        master.setObjectName(QStringLiteral("master"));
        a.setObjectName(QStringLiteral("a"));
        b.setObjectName(QStringLiteral("b"));
        WindowShowHideRepeater *repeater = WindowShowHideRepeater::of(&master);
        // A second request for the same master returns the existing repeater, so its list of
        // windows is shared by all callers.
        QCOMPARE(WindowShowHideRepeater::of(&master), repeater);
        repeater->addSlaveWindow(&a);
        repeater->addSlaveWindow(&b);
        master.show();
        QTRY_VERIFY(a.isVisible() && b.isVisible());
        // The window added last ends up active, which makes b the newest in the order so far.
        QTRY_COMPARE(QApplication::activeWindow(), &b);

        // Activating the master and then a changes the order, oldest first, to b, master, a.
        for (QWidget *window : {static_cast<QWidget *>(&master), &a}) {
            window->activateWindow();
            // Each activation has to arrive before the next is asked for, or the order of the two
            // would be left to chance.
            QVERIFY(QTest::qWaitForWindowActive(window));
        }
        master.hide();
        QVERIFY(!a.isVisible() && !b.isVisible());

        // The recorder starts after the first showing, so it sees just the second one.
        ShowRecorder recorder;
        recorder.watch(&a);
        recorder.watch(&b);
        master.show();
        // The window used last is shown last, hence b before a: that puts a on top and makes it
        // active again.
        QTRY_COMPARE(recorder.shown, QStringList({QStringLiteral("b"), QStringLiteral("a")}));
        QTRY_COMPARE(QApplication::activeWindow(), &a);
    }

    void hidingAMinimisedMasterHidesNothing()
    {
        QWidget master;
        QWidget slave;
        WindowShowHideRepeater::of(&master)->addSlaveWindow(&slave);
        master.show();
        QTRY_VERIFY(slave.isVisible());
        // The minimised state is set just before hiding. The same call on a normal master hides
        // its slave windows, as the test above shows.
        master.setWindowState(Qt::WindowMinimized);
        master.hide();
        QVERIFY(slave.isVisible());
    }

    void addingAWindowTwiceIsRefused()
    {
        QWidget master;
        // Made on the heap so that it can be destroyed in the middle of the test while the
        // repeater lives on.
        auto *slave = new QWidget;
        WindowShowHideRepeater *repeater = WindowShowHideRepeater::of(&master);
        repeater->addSlaveWindow(slave);
        test_support::LogCapture log;
        repeater->addSlaveWindow(slave);
        QCOMPARE(log.messages(), QStringList(QStringLiteral("This slaveWindow already added")));
        QCOMPARE(log.records().first().type, QtCriticalMsg);
        // A destroyed window is forgotten, so it may come again as a new one.
        delete slave;
        // Drops the message of the refused call, so that the last check counts new ones alone.
        log.clear();
        QWidget again;
        repeater->addSlaveWindow(&again);
        QVERIFY(log.records().isEmpty());
    }

    void nextFocusWidget_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("expected");
        // Fields 0..3 inside the root; 2 is disabled; -1 is null.
        QTest::newRow("forward") << 0 << true << false << 1;
        // Field 2 is disabled, so the step from 1 lands on 3.
        QTest::newRow("forward skips the disabled") << 1 << true << false << 3;
        // Without wrapping, the end of the root gives null, although a button follows it in the
        // window.
        QTest::newRow("forward from the last, no wrap") << 3 << true << false << -1;
        QTest::newRow("forward from the last wraps to the first") << 3 << true << true << 0;
        QTest::newRow("backward from the first, no wrap") << 0 << false << false << -1;
        QTest::newRow("backward from the first wraps to the last") << 0 << false << true << 3;
        QTest::newRow("backward skips the disabled") << 3 << false << false << 1;
    }

    void nextFocusWidget()
    {
        QFETCH(int, start);
        QFETCH(bool, forward);
        QFETCH(bool, wrap);
        QFETCH(int, expected);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // This button and the one named after lie outside the root but next to it in the focus
        // chain. A search that left the root would return one of them instead of null or a field.
        auto *before = new QPushButton(QStringLiteral("before"));
        auto *root = new QWidget;
        auto *after = new QPushButton(QStringLiteral("after"));
        layout->addWidget(before);
        layout->addWidget(root);
        layout->addWidget(after);
        auto *rootLayout = new QVBoxLayout(root);
        QList<QLineEdit *> fields;
        for (int i = 0; i < 4; ++i) {
            fields.append(new QLineEdit);
            // Adding a field to the layout makes it a child of the root, so the window deletes the
            // whole tree when it goes out of scope.
            rootLayout->addWidget(fields.last());
        }
        fields[2]->setEnabled(false);
        // Widgets count as visible only once their window is shown.
        window.show();
        QWidget *found = WidgetUtil::nextFocusWidget(root, fields[start], forward, wrap);
        // The -1 is turned into null first, as it must not be used as an index.
        QCOMPARE(found, expected < 0 ? nullptr : static_cast<QWidget *>(fields[expected]));
    }

    void toggleVisibilityRestoresAMinimisedWindow()
    {
        QWidget window;
        window.show();
        window.setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(window.isMinimized());
        // A minimised window still counts as visible, so a toggle that looked at visibility alone
        // would hide it here instead of restoring it.
        WidgetUtil::toggleVisibility(&window);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        // Now that the window is restored, the next call hides it and the one after shows it
        // again.
        WidgetUtil::toggleVisibility(&window);
        QVERIFY(!window.isVisible());
        WidgetUtil::toggleVisibility(&window);
        QVERIFY(window.isVisible());
    }

    void windowOf()
    {
        QWidget window;
        auto *child = new QWidget(&window);
        // Not a widget itself, so its window has to be found through its parents: first the child,
        // then the window.
        auto *object = new QObject(child);
        QObject loose;
        QCOMPARE(WidgetUtil::windowOf(object), &window);
        QCOMPARE(WidgetUtil::windowOf(child), &window);
        // With no widget among its parents, or with a null object, the result is null.
        QCOMPARE(WidgetUtil::windowOf(&loose), nullptr);
        QCOMPARE(WidgetUtil::windowOf(nullptr), nullptr);
    }
};

TOLVAR_TEST_CLASS(UiPrefsKeeperTest)
TOLVAR_TEST_CLASS(WindowHelpersTest)

#include "tst_window_helpers.moc"
