/*
 * Checks the settings form against the stored GeneralConfig, the clean-up of the card around it,
 * the application icon and the tray icon's menu and clicks. The form saves through the global
 * Config, which lives in the home installed once for the class. Tests therefore write their
 * starting values first, build the widget and then read the store back, comparing it as a short
 * text.
 */
#include "gui_test_home.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_gui/config.h"
#include "tolvar_server_gui/general_config.h"
#include "tolvar_server_gui/resources.h"
#include "tolvar_server_gui/settings_widget.h"
#include "tolvar_server_gui/system_tray_icon.h"
#include "vudov_gui/mcheck_box.h"
#include "vudov_gui/overlay_widget.h"
#include "vudov_gui/tool_widget.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Read from Config on every call, so a comparison sees what the widget has saved and not an older
// copy.
GeneralConfig stored()
{
    return GeneralConfig::getFrom(Config::global()->commonConfigSections());
}

// The flags print as 1 or 0 in the order below: "0 1 1 0" is no start at system start-up, start
// minimized, close to tray, no notification. A failed comparison then shows all four.
QString text(const GeneralConfig &c)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(c.m_startAtSystemStartup)
        .arg(c.m_startMinimized)
        .arg(c.m_closeToTray)
        .arg(c.m_showCloseToTrayNotification);
}

} // namespace

class SettingsWidgetTest : public QObject {
    Q_OBJECT

private:
    GuiTestHome m_home;

private slots:
    void initTestCase() { m_home.install(QStringLiteral("Tolvar Server GUI settings")); }

    void showsStoredValuesAndSavesEachClick()
    {
        GeneralConfig general = stored();
        // One parent option is on and the other off, so the form must show one dependent box
        // enabled and the other disabled though marked.
        general.m_startAtSystemStartup = true;
        general.m_startMinimized = true;
        general.m_closeToTray = false;
        general.m_showCloseToTrayNotification = true;
        general.applyTo(Config::global());

        SettingsWidget widget;
        QCOMPARE(widget.windowTitle(), QStringLiteral("Settings"));
        QVERIFY(widget.startAtSystemStartupCheckBox()->isChecked());
        QVERIFY(widget.startMinimizedCheckBox()->isChecked());
        QVERIFY(widget.startMinimizedCheckBox()->isEnabled());
        QVERIFY(!widget.closeToTrayCheckBox()->isChecked());
        QVERIFY(widget.showCloseToTrayNotificationCheckBox()->isChecked());
        QVERIFY(!widget.showCloseToTrayNotificationCheckBox()->isEnabled());
        // Filling the boxes from the store must not itself change what is stored.
        QCOMPARE(text(stored()), text(general));

        // Clearing the parent disables the dependent box, which keeps its mark.
        widget.startAtSystemStartupCheckBox()->setChecked(false);
        QVERIFY(!widget.startMinimizedCheckBox()->isEnabled());
        QVERIFY(widget.startMinimizedCheckBox()->isChecked());
        // Only the first flag went from 1 to 0; the disabled box's value stays stored as 1.
        QCOMPARE(text(stored()), QStringLiteral("0 1 0 1"));

        widget.closeToTrayCheckBox()->setChecked(true);
        QVERIFY(widget.showCloseToTrayNotificationCheckBox()->isEnabled());
        QCOMPARE(text(stored()), QStringLiteral("0 1 1 1"));
        widget.showCloseToTrayNotificationCheckBox()->setChecked(false);
        QCOMPARE(text(stored()), QStringLiteral("0 1 1 0"));
    }

    void settingsCardLeavesNothingBehind()
    {
        QWidget window;
        window.resize(600, 400);
        window.show();
        // Each round opens the card and closes it with Escape, so even a rare leftover has many
        // chances to show in the count below.
        for (int i = 0; i < 200; ++i) {
            auto *tool = new ToolWidget(&window);
            tool->setWidget(new SettingsWidget(tool));
            tool->setUndockable(false);
            tool->open();
            auto *overlay = window.findChild<OverlayWidget *>();
            QVERIFY(overlay);
            QTest::keyClick(overlay, Qt::Key_Escape);
            // The test never returns to an event loop that would carry out deleteLater(), so those
            // deletions are forced here. Deleting one object may schedule another, hence several
            // passes.
            for (int j = 0; j < 3; ++j)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        int left = 0;
        // allWidgets() also lists widgets without a parent, so a card that was detached from the
        // window but not deleted is still counted.
        for (QWidget *widget : QApplication::allWidgets())
            left += widget->inherits("OverlayWidget") || widget->inherits("ToolWidgetFrame")
                    || widget->inherits("ToolWidget") || dynamic_cast<SettingsWidget *>(widget);
        QCOMPARE(left, 0);
    }

    void applicationIcon()
    {
        const QIcon &icon = Resources::global().appIcon();
        QVERIFY(!Resources::global().appSvgIcon().isNull());
        const QList<QSize> sizes = icon.availableSizes();
        QCOMPARE(sizes.size(), 8);
        QCOMPARE(sizes.first(), QSize(16, 16));
        QCOMPARE(sizes.last(), QSize(512, 512));

        // Starts before the object is built, so the message is caught whether it is logged in the
        // constructor or by appIcon().
        test_support::LogCapture log;
        Resources missing(QStringLiteral(":/tolvar_server_gui/no_such_icon.svg"));
        QVERIFY(missing.appIcon().isNull());
        QCOMPARE(log.matching(QStringLiteral("Application svg icon is NULL")).size(), 1);
    }

    void trayMenuRows()
    {
        QWidget window;
        SystemTrayIcon tray(&window);
        QCOMPARE(tray.mainWindow(), &window);
        SystemTrayIconContextMenu menu(&tray);
        QStringList rows;
        // Separators are shown as "-", so the comparison covers their place as well as the order
        // of the rows.
        for (QAction *action : menu.actions())
            rows << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(rows.join(QLatin1Char('|')), QStringLiteral("Show / Hide|-|Quit"));

        // Without a tray host a click still toggles the window.
        tray.onActivated(QSystemTrayIcon::Trigger);
        // The window was never shown before, so the first click has to show it and the second to
        // hide it.
        QVERIFY(window.isVisible());
        tray.onActivated(QSystemTrayIcon::Trigger);
        QVERIFY(!window.isVisible());
        // The window is hidden at this point, so a double click treated as a toggle would make it
        // visible and fail the check.
        tray.onActivated(QSystemTrayIcon::DoubleClick);
        QVERIFY(!window.isVisible());
    }
};

TOLVAR_TEST_CLASS(SettingsWidgetTest)

#include "tst_settings_widget.moc"
