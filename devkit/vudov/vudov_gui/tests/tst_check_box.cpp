/*
 * Checks MCheckBox in its five modes, the groups that make boxes exclusive, and the figure and
 * colour helpers behind the painting. Input is simulated: mouse clicks through QTest, hover and
 * Space through events built here, and signal spies count what comes out. Spies are mostly created
 * after the starting state is set, so that they hold only what the tested step caused. Size checks
 * compare against the DPI and pixel ratio expected for the current run. The last slot paints the
 * modes in several states on one sheet and saves it.
 */
#include "style_test_support.h"
#include "test_support/gui/screenshots.h"
#include "test_support/test_registry.h"
#include "vudov_gui/dpi.h"
#include "vudov_gui/impl/mcheck_box_impl.h"
#include "vudov_gui/mcheck_box.h"
#include "vudov_gui/mouse_click_watcher.h"
#include "vudov_gui/mpalette.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace mcheck_box_impl;
using style_test::expectedDpi;
using style_test::expectedRatio;

namespace {

// The box keeps its mouse watcher as a direct child. The search stops there, so a watcher deeper
// in the tree is not picked up by mistake. Gives null if there is none.
MouseClickWatcher *watcherOf(MCheckBox *box)
{
    return box->findChild<MouseClickWatcher *>(QString(), Qt::FindDirectChildrenOnly);
}

// Null when the current figure is of another type. The tests ask again each time instead of
// keeping the pointer, because the figure belongs to the mode.
ToggleSwitchFigure *toggleOf(MCheckBox *box)
{
    return qobject_cast<ToggleSwitchFigure *>(box->figure());
}

// Sends the event at once, as if the cursor came in from outside the top left corner. The real
// cursor does not move.
void hover(QWidget *widget)
{
    QHoverEvent enter(QEvent::HoverEnter, QPointF(2, 2), QPointF(-1, -1));
    QApplication::sendEvent(widget, &enter);
}

// The event is built by hand because the auto-repeat flag has to be chosen, and press and release
// have to be sent apart.
void sendSpace(QWidget *widget, QEvent::Type type, bool autoRepeat)
{
    QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), autoRepeat);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class CheckBoxTest : public QObject {
    Q_OBJECT

private slots:
    // A null text and an empty text differ: null creates no label and leaves the figure alone in
    // the layout, while an empty string creates a label with nothing in it.
    void nullAndEmptyText()
    {
        QWidget parent;
        MCheckBox none(QString(), &parent);
        MCheckBox empty(QStringLiteral(""), &parent);
        QCOMPARE(none.label(), nullptr);
        QCOMPARE(none.layout()->count(), 1);
        QVERIFY(empty.label() != nullptr);
        QCOMPARE(empty.layout()->count(), 2);
        // QString compares null and empty as equal, so this only asks for no characters. Reading
        // the property avoids naming the label's class.
        QCOMPARE(empty.label()->property("text").toString(), QString());
        // A box that began without a label gets one on the first setText, as the second item of
        // the layout. The next call changes the text of that label.
        none.setText(QStringLiteral("Later"));
        QCOMPARE(none.label()->property("text").toString(), QStringLiteral("Later"));
        QCOMPARE(none.layout()->count(), 2);
        none.setText(QStringLiteral("Again"));
        QCOMPARE(none.label()->property("text").toString(), QStringLiteral("Again"));
        QCOMPARE(none.focusPolicy(), Qt::TabFocus);
    }

    // Checking a radio button unchecks other radio buttons with the same parent. The check box is
    // a sibling of another mode and the grandchild has another parent, so both must stay as they
    // are.
    void radioRule()
    {
        QWidget parent;
        auto *r1 = new MCheckBox(MCheckBox::RadioButton, QStringLiteral("r1"), &parent);
        auto *r2 = new MCheckBox(MCheckBox::RadioButton, QStringLiteral("r2"), &parent);
        auto *check = new MCheckBox(MCheckBox::CheckBox, QStringLiteral("c"), &parent);
        auto *inner = new QWidget(&parent);
        auto *grandchild = new MCheckBox(MCheckBox::RadioButton, QStringLiteral("g"), inner);
        new QHBoxLayout(&parent);
        for (QWidget *w :
             {static_cast<QWidget *>(r1), static_cast<QWidget *>(r2), static_cast<QWidget *>(check), inner})
            parent.layout()->addWidget(w);
        parent.show();
        // Set before the spies exist. With r2 checked first, the click on r1 has something to
        // uncheck.
        r2->setChecked(true);
        check->setChecked(true);
        grandchild->setChecked(true);
        QSignalSpy r1Spy(r1, &MCheckBox::toggled);
        QSignalSpy r2Spy(r2, &MCheckBox::toggled);
        QSignalSpy checkSpy(check, &MCheckBox::toggled);
        QSignalSpy grandchildSpy(grandchild, &MCheckBox::toggled);

        QTest::mouseClick(r1, Qt::LeftButton, Qt::NoModifier, r1->rect().center());
        QVERIFY(r1->isChecked());
        QVERIFY(!r2->isChecked());
        QCOMPARE(r1Spy.count(), 1);
        QCOMPARE(r2Spy.count(), 1);
        // The first argument of the first signal: r2 reports that it went off.
        QCOMPARE(r2Spy.first().first().toBool(), false);
        QVERIFY(check->isChecked());
        QVERIFY(grandchild->isChecked());
        QCOMPARE(checkSpy.count() + grandchildSpy.count(), 0);

        // Its own click, toggle() and setChecked(false) leave it checked.
        r1Spy.clear();
        // A checked radio button can be unchecked only through a sibling, so these three attempts
        // change nothing and emit nothing.
        QTest::mouseClick(r1, Qt::LeftButton, Qt::NoModifier, r1->rect().center());
        r1->toggle();
        r1->setChecked(false);
        QVERIFY(r1->isChecked());
        QCOMPARE(r1Spy.count(), 0);
    }

    void signalsAndModes()
    {
        MCheckBox box(QStringLiteral("Box"), nullptr);
        QSignalSpy spy(&box, &MCheckBox::toggled);
        box.setChecked(true);
        // Setting the value it already has emits nothing, hence one signal for two calls.
        box.setChecked(true);
        QCOMPARE(spy.count(), 1);
        spy.clear();
        // Changing the mode keeps the checked state without a signal, and the new toggle stands at
        // its end position at once instead of sliding there.
        box.setMode(MCheckBox::ToggleSwitch);
        QVERIFY(box.isChecked());
        QVERIFY(toggleOf(&box));
        QCOMPARE(toggleOf(&box)->position(), 1.0);
        QCOMPARE(spy.count(), 0);
        // The toggle sits at the right, after the text.
        QCOMPARE(box.layout()->indexOf(box.figure()), 1);
        box.setMode(MCheckBox::CheckBox);
        QCOMPARE(box.layout()->indexOf(box.figure()), 0);
        QCOMPARE(spy.count(), 0);
    }

    void clickAnimatesTheToggle()
    {
        MCheckBox box(MCheckBox::ToggleSwitch, QStringLiteral("Switch"), nullptr);
        box.show();
        // Short enough to keep the test quick, yet long enough that the position read straight
        // after the click is still on its way.
        toggleOf(&box)->setSwitchAnimationDuration(50);
        QSignalSpy spy(&box, &MCheckBox::toggled);
        QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, box.rect().center());
        // The state and the signal change with the click itself. Only the drawn position lags
        // behind.
        QCOMPARE(spy.count(), 1);
        QVERIFY(box.isChecked());
        QVERIFY(toggleOf(&box)->position() < 1.0);
        // Runs the event loop until the animation arrives, or fails after the timeout of the
        // macro.
        QTRY_COMPARE(toggleOf(&box)->position(), 1.0);
        // Called from code, the change is not animated: the position is 0 on the very next line.
        box.toggle();
        QCOMPARE(toggleOf(&box)->position(), 0.0);
    }

    void exclusiveGroup()
    {
        QWidget parent;
        auto *a = new MCheckBox(QStringLiteral("a"), &parent);
        auto *b = new MCheckBox(QStringLiteral("b"), &parent);
        // Declared after the parent window, so it is destroyed before the window and its boxes.
        MCheckBoxesGroup group(true);
        group.addCheckBox(a);
        group.addCheckBox(b);
        parent.resize(300, 100);
        new QHBoxLayout(&parent);
        parent.layout()->addWidget(a);
        parent.layout()->addWidget(b);
        parent.show();
        // Done before the spies are made, so this first change is not counted.
        group.setChecked(a, true, false);
        QSignalSpy clicked(&group, &MCheckBoxesGroup::checkBoxClicked);
        QSignalSpy aSpy(a, &MCheckBox::toggled);
        QSignalSpy bSpy(b, &MCheckBox::toggled);

        QTest::mouseClick(a, Qt::LeftButton, Qt::NoModifier, a->rect().center());
        // Clicking the member that is already checked is still reported by the group, although
        // nothing toggles.
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(aSpy.count(), 0);
        // Neither the group nor the box itself can leave the group without a checked member.
        group.setChecked(a, false, false);
        a->setChecked(false);
        QVERIFY(a->isChecked());
        QCOMPARE(aSpy.count(), 0);

        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
        // The check moves from a to b, and each box reports its own change once.
        QVERIFY(b->isChecked());
        QVERIFY(!a->isChecked());
        QCOMPARE(bSpy.count(), 1);
        QCOMPARE(aSpy.count(), 1);
        // A deleted group is no group.
        delete b;
        a->setChecked(false);
        QVERIFY(!a->isChecked());
    }

    void spaceTogglesOncePerPress()
    {
        MCheckBox box(QStringLiteral("Space"), nullptr);
        QSignalSpy spy(&box, &MCheckBox::toggled);
        sendSpace(&box, QEvent::KeyPress, false);
        // A held key sends repeated presses. They must not toggle, or the final state would depend
        // on how long the key was held.
        for (int i = 0; i < 3; ++i)
            sendSpace(&box, QEvent::KeyPress, true);
        sendSpace(&box, QEvent::KeyRelease, false);
        QCOMPARE(spy.count(), 1);
        // No release follows this press, yet the count rises to 2, which shows that the press
        // toggles and not the release.
        sendSpace(&box, QEvent::KeyPress, false);
        QCOMPARE(spy.count(), 2);
        QVERIFY(!box.isChecked());
    }

    void pressDraggedOutGivesNoClick()
    {
        MCheckBox box(QStringLiteral("Drag"), nullptr);
        box.show();
        MouseClickWatcher *watcher = watcherOf(&box);
        QSignalSpy pressed(watcher, &MouseClickWatcher::leftButtonPressedChanged);
        QSignalSpy clicks(watcher, &MouseClickWatcher::leftButtonClicked);
        QTest::mousePress(&box, Qt::LeftButton, Qt::NoModifier, box.rect().center());
        // Ten pixels past the right edge and five above the top, so the release is clearly outside
        // the box.
        QTest::mouseRelease(&box, Qt::LeftButton, Qt::NoModifier, QPoint(box.width() + 10, -5));
        // The pressed state still goes on and off again, so the box does not stay drawn as
        // pressed, but no click is reported.
        QCOMPARE(pressed.count(), 2);
        QCOMPARE(pressed.at(0).first().toBool(), true);
        QCOMPARE(pressed.at(1).first().toBool(), false);
        QCOMPARE(clicks.count(), 0);
        QVERIFY(!box.isChecked());
    }

    void highlightColours()
    {
        MCheckBox box(QStringLiteral("Highlight"), nullptr);
        box.show();
        MouseClickWatcher *watcher = watcherOf(&box);
        // Black at alpha 16. The highlight starts transparent, takes one such layer for hover and
        // a second while the button is held down.
        const QColor layer(0, 0, 0, 16);
        QCOMPARE(watcher->highlightColor(), QColor(Qt::transparent));
        hover(&box);
        QVERIFY(watcher->isUnderMouse());
        QCOMPARE(watcher->highlightColor().name(QColor::HexArgb),
                 MPalette::compose({QColor(Qt::transparent), layer}).name(QColor::HexArgb));
        QTest::mousePress(&box, Qt::LeftButton, Qt::NoModifier, box.rect().center());
        QCOMPARE(watcher->highlightColor().name(QColor::HexArgb),
                 MPalette::compose({QColor(Qt::transparent), layer, layer}).name(QColor::HexArgb));
        // Disabled while still hovered and pressed, the highlight has to drop to transparent at
        // once.
        box.setEnabled(false);
        QCOMPARE(watcher->highlightColor(), QColor(Qt::transparent));
        // A disabled box's buttons are ignored.
        QSignalSpy clicks(watcher, &MouseClickWatcher::leftButtonClicked);
        QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, box.rect().center());
        QCOMPARE(clicks.count(), 0);
    }

    void figurePlacement_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QPoint>("origin");
        // The figure is a square of 20 centred in its area: in 30 by 20 the spare width of 10 is
        // split, so it starts at x 5.
        QTest::newRow("wide") << QSize(30, 20) << QPoint(5, 0);
        QTest::newRow("tall") << QSize(20, 30) << QPoint(0, 5);
    }

    void figurePlacement()
    {
        QFETCH(QSize, area);
        QFETCH(QPoint, origin);
        MCheckBox box(QString(), nullptr);
        box.setChecked(true);
        AbstractSwitchFigure *figure = box.figure();
        // Outside the layout, the figure keeps the size set on the next line.
        box.layout()->removeWidget(figure);
        figure->resize(area);
        QImage image(area, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Empty render flags leave out the window background and child widgets, so only the
        // figure's own painting reaches the transparent image.
        figure->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        // Outline and fill of the checked square are the accent.
        QRect inked;
        // Collects the bounding box of the pixels close to the accent. The tolerance of 24 lets
        // slightly blended edge pixels count too.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (style_test::near(image.pixelColor(x, y), MPalette::defaultPalette()->accent(), 24))
                    inked |= QRect(x, y, 1, 1);
        QCOMPARE(inked, QRect(origin, QSize(20, 20)));
    }

    void mixColors()
    {
        const QColor mixed = mcheck_box_impl::mixColors(QColor(0x80, 0x80, 0x80), QColor(0x41, 0x9F, 0xD9), 0.5);
        // Halfway from 128 to 65 is 96.5 and the result is 97, while 143.5 gives 143 and 172.5
        // gives 172. This fits a step cut towards zero and added to the first colour: 128 - 31,
        // 128 + 15, 128 + 44. Plain rounding would fail here.
        QCOMPARE(mixed.red(), 97);
        QCOMPARE(mixed.green(), 143);
        QCOMPARE(mixed.blue(), 172);
        QCOMPARE(mixed.alpha(), 255);
        QCOMPARE(mcheck_box_impl::mixColors(Qt::black, Qt::white, 0.0), QColor(Qt::black));
        QCOMPARE(mcheck_box_impl::mixColors(Qt::black, Qt::white, 1.0), QColor(Qt::white));
    }

    void disabledLook()
    {
        FigureParams params;
        QColor color(0x41, 0x9F, 0xD9);
        // adjustColor changes its argument in place. For enabled parameters, the default, the
        // colour comes back untouched; disabled ones make it lighter.
        params.adjustColor(color);
        QCOMPARE(color, QColor(0x41, 0x9F, 0xD9));
        params.isEnabled = false;
        params.adjustColor(color);
        QVERIFY(color.lightness() > QColor(0x41, 0x9F, 0xD9).lightness());
        for (const auto draw :
             {&drawCheckBox, &drawRadioButton, &drawToggleSwitch, &drawRotarySwitch, &drawUpDownSwitch}) {
            // Only the size is checked: with default parameters apart from the disabled state,
            // each of the five drawings is 16 by 16.
            const QImage image = draw(params);
            QCOMPARE(image.size(), QSize(16, 16));
        }
    }

    // Per CTest entry: 96 and 144 DPI, ratio 1.5.
    void metricsAtThisDpi()
    {
        MCheckBox box(QStringLiteral("Metrics"), nullptr);
        box.show();
        const Dpi dpi(&box);
        QCOMPARE(dpi.dpiY(), expectedDpi());
        const int margin = box.layout()->contentsMargins().left();
        const int spacing = box.layout()->spacing();
        const QSize hint = box.figure()->sizeHint();
        // The extra pixel is added after scaling, so it does not grow with the DPI: 2 + 1 at 96
        // and 3 + 1 at 144.
        QCOMPARE(margin, dpi.scaled(2) + 1);
        QCOMPARE(spacing, dpi.scaled(10));
        QCOMPARE(hint, dpi.scaled(QSize(20, 20)));
        // Fixed numbers beside the scaled ones, so that an error inside Dpi cannot hide by being
        // on both sides of the comparison.
        if (expectedDpi() == 96) {
            QCOMPARE(margin, 3);
            QCOMPARE(spacing, 10);
            QCOMPARE(hint, QSize(20, 20));
        }
        if (expectedDpi() == 144) {
            QCOMPARE(margin, 4);
            QCOMPARE(spacing, 15);
            QCOMPARE(hint, QSize(30, 30));
        }
        // The size passed in is logical: 20 at ratio 1.5 becomes 30 image pixels, with the ratio
        // stored in the image.
        const QImage image = box.figure()->renderImage(QSize(20, 20));
        QCOMPARE(image.devicePixelRatio(), expectedRatio());
        QCOMPARE(image.size(), QSize(qRound(20 * expectedRatio()), qRound(20 * expectedRatio())));
        MCheckBox toggle(MCheckBox::ToggleSwitch, QString(), nullptr);
        QCOMPARE(toggle.figure()->sizeHint(), dpi.scaled(QSize(40, 20)));
    }

    // Rows: the five modes; columns: unchecked, checked, both disabled,
    // hovered, pressed.
    void screenshot()
    {
        const QList<MCheckBox::Mode> modes {MCheckBox::CheckBox, MCheckBox::RadioButton, MCheckBox::ToggleSwitch,
                                            MCheckBox::RotarySwitch, MCheckBox::UpDownSwitch};
        constexpr int Columns = 6;
        const QSize cell(130, 34);
        QImage sheet;
        for (int row = 0; row < modes.size(); ++row) {
            for (int column = 0; column < Columns; ++column) {
                MCheckBox box(modes[row],
                              column < 2 ? QStringLiteral("Option") : QStringLiteral("State %1").arg(column), nullptr);
                // Columns 1 and 3 are checked, 2 and 3 disabled. Columns 4 and 5 start unchecked
                // and enabled.
                box.setChecked(column == 1 || column == 3);
                box.setEnabled(column != 2 && column != 3);
                // Leaves 122 by 30 of the cell. Drawn at an offset of 4 and 2, the box has an even
                // gap on each side.
                box.resize(cell - QSize(8, 4));
                box.show();
                // Column 5 is hovered as well as pressed, so it shows both highlight layers.
                if (column >= 4)
                    hover(&box);
                if (column == 5)
                    QTest::mousePress(&box, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
                const QPixmap grabbed = box.grab();
                const double ratio = grabbed.devicePixelRatio();
                // The sheet is made after the first grab because the pixel ratio is only known
                // then. It measures 780 by 170 logical pixels.
                if (sheet.isNull()) {
                    sheet = QImage(QSize(cell.width() * Columns, cell.height() * modes.size()) * ratio,
                                   QImage::Format_ARGB32_Premultiplied);
                    sheet.setDevicePixelRatio(ratio);
                    sheet.fill(MPalette::defaultPalette()->shade(1));
                }
                // With the ratio set on the sheet, positions are logical. The painter ends with
                // each pass, before the sheet is used again.
                QPainter painter(&sheet);
                painter.drawPixmap(QPoint(column * cell.width() + 4, row * cell.height() + 2), grabbed);
            }
        }
        QVERIFY(test_support::saveScreenshot(
            sheet, QStringLiteral("check-box-figures-dpi%1-ratio%2").arg(expectedDpi()).arg(expectedRatio())));
    }
};

TOLVAR_TEST_CLASS(CheckBoxTest)

#include "tst_check_box.moc"
