/*
 * Opens the settings widget as a card over a small plain window and saves a picture of that
 * window. Apart from the overlay's presence and the saving itself nothing is compared, so the look
 * is left to whoever views the picture.
 */
#include "gui_test_home.h"
#include "test_support/gui/screenshots.h"
#include "test_support/test_registry.h"
#include "tolvar_server_gui/settings_widget.h"
#include "vudov_gui/overlay_widget.h"
#include "vudov_gui/tool_widget.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

class SettingsScreenshotsTest : public QObject {
    Q_OBJECT

private:
    GuiTestHome m_home;

private slots:
    void initTestCase() { m_home.install(QStringLiteral("Tolvar Server GUI screenshots")); }

    void settingsCard()
    {
        QWidget window;
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("Tolvar server")));
        layout->addStretch();
        window.resize(520, 360);
        window.show();
        auto *tool = new ToolWidget(&window);
        tool->setWidget(new SettingsWidget(tool));
        tool->setUndockable(false);
        tool->open();
        QVERIFY(window.findChild<OverlayWidget *>());
        // Lets the event loop run so that pending layout and paint events are handled before the
        // grab.
        QTest::qWait(30);
        const QPixmap grabbed = window.grab();
        // Gives names such as dpi96-ratio1, so runs at different scales do not overwrite each
        // other's picture.
        const QString tag = QStringLiteral("dpi%1-ratio%2").arg(window.logicalDpiY()).arg(grabbed.devicePixelRatio());
        QVERIFY(test_support::saveScreenshot(grabbed, QStringLiteral("settings-card-") + tag));
    }
};

TOLVAR_TEST_CLASS(SettingsScreenshotsTest)

#include "tst_settings_screenshots.moc"
