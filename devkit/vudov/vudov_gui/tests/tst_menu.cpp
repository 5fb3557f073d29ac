/*
 * Tests menu rows, menus shown in an overlay, and the context menu. A row, ActionWidget, mirrors a
 * QAction: its state decides what the row shows and whether a click triggers it. Menus open in an
 * OverlayWidget inside the Window helper, so overlays() tells what is open. Rows and menus delete
 * themselves, often after control has returned, so the tests hold them in QPointer and retry until
 * it is null.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_gui/action_widget.h"
#include "vudov_gui/context_menu_base.h"
#include "vudov_gui/glyphs.h"
#include "vudov_gui/impl/action_widget_impl.h"
#include "vudov_gui/impl/mmenu_impl.h"
#include "vudov_gui/maction.h"
#include "vudov_gui/mmenu.h"
#include "vudov_gui/mscroll_area.h"
#include "vudov_gui/overlay_widget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// Counts clearly red pixels only: (200, 0, 0) counts, while a blended edge such as (220, 120, 120)
// does not. grab() paints the widget even if it was never shown.
int redPixels(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 80 && c.blue() < 80)
                ++count;
        }
    return count;
}

struct Window {
    QWidget window;
    Window()
    {
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.resize(400, 400);
        window.show();
    }
    QList<OverlayWidget *> overlays() const { return window.findChildren<OverlayWidget *>(); }
};

} // namespace

class MenuTest : public QObject {
    Q_OBJECT

private slots:
    void separatorRow()
    {
        QAction separator(nullptr);
        separator.setSeparator(true);
        QSignalSpy triggered(&separator, &QAction::triggered);
        ActionWidget row(&separator);
        row.show();
        QCOMPARE(row.height(), 4);
        QCOMPARE(row.minimumHeight(), 4);
        QVERIFY(!row.isEnabled());
        // isHidden() tells whether the part itself was hidden. isVisible() would also be false for
        // a part of a row that is not shown, as in iconPlace().
        QVERIFY(row.icon()->isHidden());
        QVERIFY(row.label()->isHidden());
        // The point lies within the row's height of 4, so the click does land on the row.
        QTest::mouseClick(&row, Qt::LeftButton, Qt::NoModifier, QPoint(10, 2));
        QCOMPARE(triggered.size(), 0);
    }

    void iconPlace()
    {
        QAction plain(QStringLiteral("Plain"), nullptr);
        ActionWidget row(&plain);
        QVERIFY(!row.icon()->isHidden());
        // Without an icon the row normally keeps the icon's place; centring gives it up, as an
        // empty place would push the text off centre.
        row.setAlignment(Qt::AlignCenter);
        QVERIFY(row.icon()->isHidden());
        QVERIFY(!row.label()->isHidden());

        MAction withIcon(Glyphs::load(QStringLiteral("bell")), QStringLiteral("Bell"), nullptr);
        ActionWidget centred(&withIcon);
        centred.setAlignment(Qt::AlignCenter);
        QVERIFY(!centred.icon()->isHidden());
        QVERIFY(!centred.icon()->image().isNull());
    }

    void clicks_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("enabled") << true;
        QTest::newRow("disabled") << false;
    }

    void clicks()
    {
        QFETCH(bool, enabled);
        QAction action(QStringLiteral("Go"), nullptr);
        action.setEnabled(enabled);
        ActionWidget row(&action);
        row.resize(200, 40);
        row.show();
        QCOMPARE(row.isEnabled(), enabled);
        QSignalSpy before(&row, &ActionWidget::beforeActionTrigger);
        QSignalSpy triggered(&action, &QAction::triggered);
        QTest::mouseClick(&row, Qt::LeftButton, Qt::NoModifier, QPoint(100, 20));
        // Called directly as well, past the mouse handling, so onClicked() must itself refuse a
        // disabled action. The mouse and this call give one signal each, hence 2 or 0.
        row.onClicked();
        QCOMPARE(before.size(), enabled ? 2 : 0);
        QCOMPARE(triggered.size(), enabled ? 2 : 0);
    }

    void checkableShowsTheRadioFigure()
    {
        QAction action(QStringLiteral("Choice"), nullptr);
        action.setCheckable(true);
        ActionWidget row(&action);
        const QImage off = row.icon()->image();
        QVERIFY(!off.isNull());
        action.setChecked(true);
        const QImage on = row.icon()->image();
        QVERIFY(!on.isNull());
        QVERIFY(on != off);
    }

    void destructiveInRed()
    {
        MAction action(QStringLiteral("Delete everything"), nullptr);
        ActionWidget row(&action);
        row.resize(200, 40);
        // No red beforehand shows that the red found later comes from the destructive flag.
        QCOMPARE(redPixels(&row), 0);
        action.setDestructive(true);
        QVERIFY(redPixels(&row) > 10);
    }

    void rowGoesWithItsAction()
    {
        auto *action = new QAction(QStringLiteral("Short lived"), nullptr);
        QPointer<ActionWidget> row = new ActionWidget(action);
        delete action;
        // The retry runs the event loop, which a deferred deletion needs to take place.
        QTRY_VERIFY(!row);
    }

    void subMenuOpensInItsParentsPlace()
    {
        Window shown;
        QPointer<MMenu> menu = new MMenu(&shown.window);
        menu->addTitle(QStringLiteral("Menu"));
        QPointer<MMenu> sub = new MMenu(menu);
        sub->addTitle(QStringLiteral("Sub-menu"));
        menu->menuAction()->trigger();
        QCOMPARE(shown.overlays().size(), 1);
        QVERIFY(shown.overlays().first()->isAncestorOf(menu));

        sub->menuAction()->trigger();
        // The sub-menu was made as a child of the menu, so it must have been given another parent
        // before the menu went, or it would have been deleted with it.
        QTRY_VERIFY(!menu);
        QVERIFY(sub);
        QTRY_COMPARE(shown.overlays().size(), 1);
        QVERIFY(shown.overlays().first()->isAncestorOf(sub));
    }

    void escapeDeletesThePopup()
    {
        Window shown;
        QPointer<MMenu> menu = new MMenu(&shown.window);
        QAction action(QStringLiteral("Row"), nullptr);
        menu->addWidget(new ActionWidget(&action));
        menu->popup();
        // value(0) gives null for an empty list, where first() would not be allowed.
        QPointer<OverlayWidget> overlay = shown.overlays().value(0);
        QVERIFY(overlay);
        QTest::keyClick(overlay, Qt::Key_Escape);
        QTRY_VERIFY(!menu);
        QTRY_VERIFY(!overlay);
    }

    void failures()
    {
        test_support::LogCapture log;
        QPointer<MMenu> lone = new MMenu(nullptr);
        // The failure can only be provoked while the application has no active window; otherwise
        // the menu is just deleted.
        if (!QApplication::activeWindow()) {
            lone->popup();
            QCOMPARE(log.matching(QStringLiteral("No activeWindow found")).size(), 1);
            QTRY_VERIFY(!lone);
        } else {
            delete lone;
        }

        MMenu menu;
        mmenu_impl::MMenuSection *section = menu.lastSection();
        QCOMPARE(menu.sections().size(), 1);
        QCOMPARE(menu.lastSection(), section);
        // A widget takes only one layout, so the old one must go before the wrong kind can be
        // installed.
        delete section->layout();
        new QHBoxLayout(section);
        QWidget stray;
        auto *widget = new QWidget(&stray);
        section->addWidget(widget);
        QCOMPARE(log.matching(QStringLiteral("QVBoxLayout expected")).size(), 1);
        // The refused widget keeps its parent, so it is neither moved nor leaked.
        QCOMPARE(widget->parent(), &stray);
    }

    void contextMenuOpensOneTurnLater()
    {
        QPointer<ContextMenuBase> menu = new ContextMenuBase;
        menu->addAction(QStringLiteral("Quit"));
        menu->popup(QPoint(50, 50));
        // popup() returns before the menu shows; it appears only after the event loop has run.
        QVERIFY(!menu->isVisible());
        QTRY_VERIFY(menu->isVisible());
        menu->close();
        QTRY_VERIFY(!menu);
    }
};

TOLVAR_TEST_CLASS(MenuTest)

#include "tst_menu.moc"
