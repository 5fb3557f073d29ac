/*
 * Checks MStyle by calling its QStyle functions directly with hand-built options, then comparing
 * the returned numbers and rectangles, or the painted pixels, with expected ones. Painting goes
 * through painted(), which hands a lambda a painter and returns an image of the given size; an
 * image is compared whole with another one or sampled at chosen pixels. StyleTest and
 * InputDrawersTest get a new style from init() before each test function and data row, so no style
 * state carries over, while StyleMetricsTest creates its own. The spin button test also depends on
 * the real cursor position, and one metric check on QT_FONT_DPI.
 */
#include "style_test_support.h"
#include "test_support/test_registry.h"
#include "vudov_gui/color_adjustment.h"
#include "vudov_gui/dpi.h"
#include "vudov_gui/glyphs.h"
#include "vudov_gui/mpalette.h"

#include <QComboBox>
#include <QCursor>
#include <QMenu>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOption>
#include <QTableView>
#include <QTest>
#include <qdrawutil.h>

using namespace style_test;

class StyleTest : public QObject {
    Q_OBJECT

private:
    // Owned here and replaced by init(). A widget given this style through setStyle() does not own
    // it, so such a widget must be gone before the next reset.
    QScopedPointer<MStyle> m_style;

    // Builds an enabled horizontal slider from 0 to 100 without tick marks. The height of 21
    // equals the style's control thickness at 96 DPI, so the 21-pixel handle fills it from top to
    // bottom.
    QStyleOptionSlider sliderOption(int value, int width = 200) const
    {
        QStyleOptionSlider option;
        option.rect = QRect(0, 0, width, 21);
        option.orientation = Qt::Horizontal;
        option.minimum = 0;
        option.maximum = 100;
        option.sliderValue = value;
        option.sliderPosition = value;
        option.state = QStyle::State_Enabled;
        return option;
    }

private slots:
    void init() { m_style.reset(createStyle()); }

    // Compares the focus frame of MStyle with the one a separate Fusion instance paints, pixel by
    // pixel. Equality shows that the call reaches the base style with the option and painter
    // unchanged.
    void elementWithoutDrawerIsTheBaseStyles()
    {
        QScopedPointer<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QStyleOptionFocusRect option;
        option.rect = QRect(2, 2, 30, 16);
        // Fusion draws the focus frame only when State_KeyboardFocusChange is set. Without it both
        // images would stay white.
        option.state = QStyle::State_Enabled | QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
        const auto paint = [&](QStyle *style) {
            return painted(QSize(34, 20), [&](QPainter *p) {
                p->setPen(Qt::red);
                style->drawPrimitive(QStyle::PE_FrameFocusRect, &option, p, nullptr);
                // The painter comes back as it was given.
                QCOMPARE(p->pen().color(), QColor(Qt::red));
                // A failing check in here leaves only the lambda. The test is marked as failed,
                // but the painting and the comparisons below still run.
                QVERIFY(!p->testRenderHint(QPainter::Antialiasing));
            });
        };
        const QImage kit = paint(m_style.data());
        // Two blank images would be equal as well, so this has to hold before the comparison means
        // anything.
        QVERIFY(!isWhite(kit));
        QCOMPARE(kit, paint(fusion.data()));
    }

    // Builds the expected panel with qDrawShadePanel() from the same rectangle and palette that
    // the style receives. The bevel lambda writes the state into the shared option, so each call
    // has to set it again.
    void buttonBevel()
    {
        QStyleOption option;
        option.rect = QRect(0, 0, 30, 20);
        option.palette.setColor(QPalette::Button, QColor(0x40, 0x80, 0xc0));
        const auto bevel = [&](QStyle::State state) {
            option.state = QStyle::State_Enabled | state;
            return painted(QSize(30, 20),
                           [&](QPainter *p) { m_style->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, p); });
        };
        for (const QStyle::State state : {QStyle::State_Raised, QStyle::State_Sunken, QStyle::State_On}) {
            // State_On counts as sunken too: a checked button that is not held down gets the same
            // panel as a pressed one.
            const bool sunken = state != QStyle::State_Raised;
            const QBrush fill = option.palette.brush(QPalette::Button);
            const QImage expected = painted(
                QSize(30, 20), [&](QPainter *p) { qDrawShadePanel(p, option.rect, option.palette, sunken, 0, &fill); });
            QCOMPARE(bevel(state), expected);
            // Samples the middle of the reference itself, so that the whole-image comparison
            // cannot pass on a panel that missed the button colour.
            COMPARE_NEAR(expected.pixelColor(15, 10), QColor(0x40, 0x80, 0xc0));
        }
    }

    // Each row holds the design value at 96 DPI. An attribute of -1 means that the metric is asked
    // without a widget; otherwise it is the size attribute to set on one.
    void pixelMetrics_data()
    {
        QTest::addColumn<int>("metric");
        QTest::addColumn<int>("attribute");
        QTest::addColumn<int>("expected");
        const int none = -1;
        QTest::newRow("slider thickness") << int(QStyle::PM_SliderThickness) << none << 4;
        QTest::newRow("slider thickness, mini") << int(QStyle::PM_SliderThickness) << int(Qt::WA_MacMiniSize) << 3;
        QTest::newRow("control thickness") << int(QStyle::PM_SliderControlThickness) << none << 21;
        QTest::newRow("control thickness, mini")
            << int(QStyle::PM_SliderControlThickness) << int(Qt::WA_MacMiniSize) << 14;
        QTest::newRow("control thickness, small")
            << int(QStyle::PM_SliderControlThickness) << int(Qt::WA_MacSmallSize) << 17;
        QTest::newRow("slider length") << int(QStyle::PM_SliderLength) << none << 32;
        QTest::newRow("tick mark offset") << int(QStyle::PM_SliderTickmarkOffset) << none << 0;
        // pixelMetrics() passes a plain QStyleOption, which has no slider range or tick position.
        // The answer is then 4 instead of a length minus a handle, the case that
        // sliderSpaceAvailable() covers.
        QTest::newRow("space, not a slider option") << int(QStyle::PM_SliderSpaceAvailable) << none << 4;
        QTest::newRow("submenu overlap") << int(QStyle::PM_SubMenuOverlap) << none << 2;
    }

    void pixelMetrics()
    {
        QFETCH(int, metric);
        QFETCH(int, attribute);
        QFETCH(int, expected);
        const auto pm = QStyle::PixelMetric(metric);
        QStyleOption option;
        if (attribute < 0) {
            // Without a widget the design value is the answer.
            QCOMPARE(m_style->pixelMetric(pm, &option, nullptr), expected);
            return;
        }
        QWidget widget;
        widget.setAttribute(Qt::WidgetAttribute(attribute));
        // With a widget the result follows its DPI, so the expected value is scaled the same way.
        // At 96 DPI the mini thickness stays 3.
        QCOMPARE(m_style->pixelMetric(pm, &option, &widget), Dpi(&widget).scaled(expected));
    }

    // The available space is the slider's length minus its handle, and tick marks change the
    // handle from 21 to 9 pixels: 200 gives 179 without ticks and 191 with them.
    void sliderSpaceAvailable()
    {
        QStyleOptionSlider option = sliderOption(0);
        QCOMPARE(m_style->pixelMetric(QStyle::PM_SliderSpaceAvailable, &option), 200 - 21);
        option.tickPosition = QSlider::TicksBelow;
        QCOMPARE(m_style->pixelMetric(QStyle::PM_SliderSpaceAvailable, &option), 200 - 9);
        // One less than the handle: the base style answers, with this
        // style's slider length (32), which no rule of its own gives.
        option = sliderOption(0, 20);
        // The result is -12. A caller has to be ready for a negative space when the slider is
        // shorter than its handle.
        QCOMPARE(m_style->pixelMetric(QStyle::PM_SliderSpaceAvailable, &option), 20 - 32);
    }

    // Checks the slider's rectangles first and then the hit test that has to agree with them. Both
    // need a real QStyleOptionSlider: a plain complex option gives an empty rectangle and SC_None.
    void sliderRectanglesAndHitTest()
    {
        QStyleOptionComplex notASlider;
        notASlider.rect = QRect(0, 0, 200, 21);
        QCOMPARE(m_style->subControlRect(QStyle::CC_Slider, &notASlider, QStyle::SC_SliderHandle, nullptr), QRect());
        QCOMPARE(m_style->hitTestComplexControl(QStyle::CC_Slider, &notASlider, QPoint(100, 10)), QStyle::SC_None);

        QStyleOptionSlider option = sliderOption(50);
        option.sliderPosition = 0; // the value decides, not the position
        QCOMPARE(m_style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, nullptr),
                 QRect(QStyle::sliderPositionFromValue(0, 100, 50, 179, false), 0, 21, 21));
        // Pins the rounding with a literal: 50 of 100 over 179 pixels is 89.5, which becomes 90.
        // The handle therefore covers x from 90 to 110.
        QCOMPARE(QStyle::sliderPositionFromValue(0, 100, 50, 179, false), 90);
        // The 4-pixel groove is centred in the height of 21: (21 - 4) / 2 is 8 in integer
        // division, so it covers rows 8 to 11 over the full length.
        QCOMPARE(m_style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, nullptr),
                 QRect(0, 8, 200, 4));
        // The points go through the hit test's order. (100, 10) lies in both the handle and the
        // groove and the handle wins; (10, 9) is groove only; (10, 2) is inside the slider but in
        // neither, which counts as tick marks even though the option has none; (10, 30) is below
        // the slider.
        QCOMPARE(m_style->hitTestComplexControl(QStyle::CC_Slider, &option, QPoint(100, 10)), QStyle::SC_SliderHandle);
        QCOMPARE(m_style->hitTestComplexControl(QStyle::CC_Slider, &option, QPoint(10, 9)), QStyle::SC_SliderGroove);
        QCOMPARE(m_style->hitTestComplexControl(QStyle::CC_Slider, &option, QPoint(10, 2)), QStyle::SC_SliderTickmarks);
        QCOMPARE(m_style->hitTestComplexControl(QStyle::CC_Slider, &option, QPoint(10, 30)), QStyle::SC_None);

        // The vertical case starts at x = 10, so a rectangle that forgets the option's origin
        // shows up. The handle is centred across the width, 10 + 19 / 2 = 19, and lies 96 pixels
        // down, since half of 191 is 95.5 and rounds up.
        option.rect = QRect(10, 0, 40, 200);
        option.orientation = Qt::Vertical;
        option.tickPosition = QSlider::TicksBothSides;
        QCOMPARE(m_style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, nullptr),
                 QRect(10 + (40 - 21) / 2, QStyle::sliderPositionFromValue(0, 100, 50, 191, false), 21, 9));
        QCOMPARE(m_style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderTickmarks, nullptr),
                 QRect(19, 0, 22, 200));
    }

    // Compares with the base style's size instead of fixed numbers, because the base result
    // depends on the font. A normal menu item gains 4 pixels in height and no width; a separator
    // keeps the base size.
    void contentSizes()
    {
        QScopedPointer<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QMenu menu;
        QStyleOptionMenuItem item;
        item.initFrom(&menu);
        item.text = QStringLiteral("Open");
        item.fontMetrics = menu.fontMetrics();
        item.menuItemType = QStyleOptionMenuItem::Normal;
        const QSize contents(60, 16);
        const QSize base = m_style->baseStyle()->sizeFromContents(QStyle::CT_MenuItem, &item, contents, &menu);
        QCOMPARE(m_style->sizeFromContents(QStyle::CT_MenuItem, &item, contents, &menu), base + QSize(0, 4));
        item.menuItemType = QStyleOptionMenuItem::Separator;
        QCOMPARE(m_style->sizeFromContents(QStyle::CT_MenuItem, &item, contents, &menu),
                 m_style->baseStyle()->sizeFromContents(QStyle::CT_MenuItem, &item, contents, &menu));

        QSlider slider;
        QStyleOptionSlider option;
        // The width passes through, while the height of 5 is replaced by the scaled control
        // thickness.
        QCOMPARE(m_style->sizeFromContents(QStyle::CT_Slider, &option, QSize(100, 5), &slider),
                 QSize(100, Dpi(&slider).scaled(21)));
    }

    void styleHints()
    {
        QTableView table;
        QStyleOptionViewItem item;
        item.initFrom(&table);
        QVERIFY(item.version >= 4);
        // The hint comes back as an int that holds a 32-bit ARGB colour, here black with an alpha
        // of 0x20. The cast lets it be compared as such a value.
        QCOMPARE(uint(m_style->styleHint(QStyle::SH_Table_GridLineColor, &item, &table)), 0x20000000u);
        QCOMPARE(m_style->styleHint(QStyle::SH_Slider_AbsoluteSetButtons), int(Qt::LeftButton));
        QCOMPARE(m_style->styleHint(QStyle::SH_Slider_PageSetButtons), int(Qt::MiddleButton));
    }

    // The tab covers x from 10 to 109. The button ends 5 pixels before that edge, at 104, and
    // being 16 wide it starts at 89. Vertically it is centred: (30 - 12) / 2 = 9 below the top.
    void tabRightButtonRectangle()
    {
        QStyleOptionTab tab;
        tab.rect = QRect(10, 4, 100, 30);
        tab.rightButtonSize = QSize(16, 12);
        QCOMPARE(m_style->subElementRect(QStyle::SE_TabBarTabRightButton, &tab, nullptr),
                 QRect(109 - 5 - 15, 4 + 9, 16, 12));
    }

    // Direction matters only for the painted indicator arrows. A standard icon keeps its glyph
    // even when the widget runs from right to left, so a caller who wants it mirrored has to
    // choose the other icon.
    void arrowsMirrorButStandardIconsDoNot()
    {
        QWidget rightToLeft;
        rightToLeft.setLayoutDirection(Qt::RightToLeft);
        const MPalette *palette = MPalette::of(&rightToLeft);
        const QPixmap left = m_style->standardIcon(QStyle::SP_ArrowLeft, nullptr, &rightToLeft).pixmap(32);
        QImage expected = Glyphs::arrowLeft().toImage(QSize(32, 32));
        // Recolours the plain glyph with the palette text colour the icon is expected to use, so
        // the comparison covers shape and colour at once.
        ColorAdjustment(0, 0, 0, palette->text(1)).applyInPlace(expected);
        QCOMPARE(left.toImage().convertToFormat(QImage::Format_ARGB32), expected);

        QStyleOption option;
        option.rect = QRect(0, 0, 16, 16);
        option.state = QStyle::State_Enabled;
        const auto arrow = [&](QStyle::PrimitiveElement element, Qt::LayoutDirection direction) {
            option.direction = direction;
            return painted(QSize(16, 16), [&](QPainter *p) { m_style->drawPrimitive(element, &option, p); });
        };
        const QImage mirrored = arrow(QStyle::PE_IndicatorArrowLeft, Qt::RightToLeft);
        QVERIFY(!isWhite(mirrored));
        QCOMPARE(mirrored, arrow(QStyle::PE_IndicatorArrowRight, Qt::LeftToRight));
        // Without this check the equality above would also hold for a style that ignores the
        // direction and draws both arrows alike.
        QVERIFY(mirrored != arrow(QStyle::PE_IndicatorArrowLeft, Qt::LeftToRight));
    }

    // Gives the glyph and background colour for each icon mode and state. Of these rows only the
    // normal, checked one has a filled background; a disabled icon stays transparent even when it
    // is on.
    void standardIconPixmaps_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("state");
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("background");
        const MPalette *palette = MPalette::defaultPalette();
        QTest::newRow("normal, off") << int(QIcon::Normal) << int(QIcon::Off) << palette->text(1)
                                     << QColor(Qt::transparent);
        QTest::newRow("normal, on") << int(QIcon::Normal) << int(QIcon::On) << palette->accent() << palette->text(5);
        QTest::newRow("active, off") << int(QIcon::Active) << int(QIcon::Off) << palette->text(0)
                                     << QColor(Qt::transparent);
        QTest::newRow("disabled, on") << int(QIcon::Disabled) << int(QIcon::On) << palette->text(5)
                                      << QColor(Qt::transparent);
    }

    void standardIconPixmaps()
    {
        QFETCH(int, mode);
        QFETCH(int, state);
        QFETCH(QColor, foreground);
        QFETCH(QColor, background);
        const QImage glyph = Glyphs::windowClose().toImage(QSize(32, 32));
        // Scans the glyph for its first fully opaque and first fully transparent pixel, with -1
        // meaning not found yet. Half-covered edge pixels are skipped, because they would mix
        // foreground and background and match neither.
        QPoint solid(-1, -1), clear(-1, -1);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int alpha = qAlpha(glyph.pixel(x, y));
                if (alpha == 255 && solid.x() < 0)
                    solid = QPoint(x, y);
                if (alpha == 0 && clear.x() < 0)
                    clear = QPoint(x, y);
            }
        QVERIFY(solid.x() >= 0 && clear.x() >= 0);
        const QIcon icon = m_style->standardIcon(QStyle::SP_LineEditClearButton);
        const QImage pixmap = icon.pixmap(32, QIcon::Mode(mode), QIcon::State(state)).toImage();
        QCOMPARE(pixmap.size(), QSize(32, 32));
        QColor opaqueForeground = foreground;
        COMPARE_NEAR(pixmap.pixelColor(solid), opaqueForeground);
        COMPARE_NEAR(pixmap.pixelColor(clear), background.alpha() ? background : QColor(0, 0, 0, 0));
    }
};

// Rules that scale with the widget's DPI, run at every DPI and ratio.
class StyleMetricsTest : public QObject {
    Q_OBJECT

private slots:
    void metricsFollowTheWidgetsDpi()
    {
        QScopedPointer<MStyle> style(createStyle());
        QSlider slider;
        const int dpiY = slider.logicalDpiY();
        // The expected value is worked out here without Dpi, so a mistake in that class cannot
        // hide on both sides of the comparison.
        QCOMPARE(style->pixelMetric(QStyle::PM_SliderControlThickness, nullptr, &slider), qRound(21.0 * dpiY / 96));
        QCOMPARE(style->pixelMetric(QStyle::PM_SliderControlThickness), 21);
        const QString fontDpi = qEnvironmentVariable("QT_FONT_DPI");
        if (fontDpi == QLatin1String("144"))
            QCOMPARE(style->pixelMetric(QStyle::PM_SliderControlThickness, nullptr, &slider), 32);
        // The fixed number guards the formula itself: 21 * 144 / 96 is 31.5, which rounds up to
        // 32.
        QStyleOptionMenuItem item;
        item.menuItemType = QStyleOptionMenuItem::Normal;
        const QSize base = style->baseStyle()->sizeFromContents(QStyle::CT_MenuItem, &item, QSize(40, 16), &slider);
        // The margin is scaled once and then doubled, for above and below. Scaling 4 in one go can
        // differ: if 2.5 rounds to 3, 120 DPI gives 6 pixels this way and 5 the other.
        QCOMPARE(style->sizeFromContents(QStyle::CT_MenuItem, &item, QSize(40, 16), &slider).height(),
                 base.height() + 2 * Dpi(&slider).scaled(2));
    }
};

// Samples single pixels of the combo box, spin button, radio button, check box, slider and line
// edit drawers. Translucent palette colours are first laid over white, the ground that painted()
// starts from, because that blend is what the image holds.
class InputDrawersTest : public QObject {
    Q_OBJECT

private:
    QScopedPointer<MStyle> m_style;
    const MPalette *m_palette = MPalette::defaultPalette();

    // Paints a whole slider at 96 DPI size. Value and position are set together here, so the
    // drawing does not depend on which of the two the style reads.
    QImage slider(int value, bool upsideDown = false, bool enabled = true) const
    {
        QStyleOptionSlider option;
        option.rect = QRect(0, 0, 200, 21);
        option.orientation = Qt::Horizontal;
        option.minimum = 0;
        option.maximum = 100;
        option.sliderValue = option.sliderPosition = value;
        option.upsideDown = upsideDown;
        option.subControls = QStyle::SC_All;
        option.state = enabled ? QStyle::State_Enabled : QStyle::State_None;
        return painted(QSize(200, 21),
                       [&](QPainter *p) { m_style->drawComplexControl(QStyle::CC_Slider, &option, p); });
    }

private slots:
    void init() { m_style.reset(createStyle()); }

    // The last row is the one to keep in mind: hovering a disabled combo box must not give it the
    // accent background.
    void comboBoxBackground_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("accent");
        QTest::newRow("hovered") << int(QStyle::State_Enabled | QStyle::State_MouseOver) << true;
        QTest::newRow("enabled") << int(QStyle::State_Enabled) << false;
        QTest::newRow("disabled, hovered") << int(QStyle::State_MouseOver) << false;
    }

    void comboBoxBackground()
    {
        QFETCH(int, state);
        QFETCH(bool, accent);
        QStyleOptionComboBox option;
        option.rect = QRect(0, 0, 120, 24);
        option.state = QStyle::State(state);
        option.subControls = QStyle::SC_All;
        const QImage image =
            painted(QSize(120, 24), [&](QPainter *p) { m_style->drawComplexControl(QStyle::CC_ComboBox, &option, p); });
        const QPalette::ColorGroup group = state & QStyle::State_Enabled ? QPalette::Active : QPalette::Disabled;
        const QColor expected =
            accent ? overWhite(m_palette->accentTranslucent()) : m_palette->qPalette().color(group, QPalette::Base);
        COMPARE_NEAR(image.pixelColor(30, 12), expected);
        // The arrow points down in text(2), right of the middle.
        const QRect arrow =
            m_style->baseStyle()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, nullptr);
        // Takes the arrow's place from the base style and samples two pixels above its centre,
        // where a downward arrow is still wide enough to cover the pixel. The colour is text(2)
        // laid over the background found above.
        COMPARE_NEAR(image.pixelColor(arrow.center().x(), arrow.center().y() - 2),
                     layered({expected, m_palette->text(2)}));
    }

    void spinButtonFollowsTheCursor_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("enabled") << true;
        QTest::newRow("disabled") << false;
    }

    // Draws the same option twice and moves only the mouse cursor in between, so any change must
    // come from the cursor's position and not from the option's state. The spin box has to be
    // shown first for its global coordinates to be real.
    void spinButtonFollowsTheCursor()
    {
        QFETCH(bool, enabled);
        QSpinBox spinBox;
        spinBox.setStyle(m_style.data());
        spinBox.setGeometry(100, 100, 120, 30);
        spinBox.setEnabled(enabled);
        spinBox.show();
        QVERIFY(QTest::qWaitForWindowExposed(&spinBox));
        QStyleOption option;
        option.initFrom(&spinBox);
        option.rect = QRect(90, 2, 26, 12);
        const auto button = [&] {
            return painted(QSize(120, 30), [&](QPainter *p) {
                m_style->drawPrimitive(QStyle::PE_IndicatorSpinUp, &option, p, &spinBox);
            });
        };
        // The up button covers x from 90 to 115 and y from 2 to 13, so (100, 5) is on it and (10,
        // 25) is not. The accent is expected for the disabled row as well; only the resting colour
        // depends on the enabled state.
        QCursor::setPos(spinBox.mapToGlobal(QPoint(100, 5)));
        COMPARE_NEAR(button().pixelColor(92, 3), overWhite(m_palette->accentTranslucent()));
        QCursor::setPos(spinBox.mapToGlobal(QPoint(10, 25)));
        const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
        COMPARE_NEAR(button().pixelColor(92, 3), m_palette->qPalette().color(group, QPalette::Base));
    }

    // The same option is drawn with a menu and without a widget. Pixel (1, 7) on the left edge
    // stays white in the menu, even when hovered, but is painted otherwise. An unselected radio in
    // a menu paints nothing at all.
    void radioInAMenuPaintsOnlyItsDot()
    {
        QMenu menu;
        QStyleOptionButton option;
        option.rect = QRect(0, 0, 14, 14);
        option.state = QStyle::State_Enabled | QStyle::State_On | QStyle::State_MouseOver;
        const auto radio = [&](QWidget *widget) {
            return painted(QSize(14, 14), [&](QPainter *p) {
                m_style->drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, p, widget);
            });
        };
        const QImage inMenu = radio(&menu);
        COMPARE_NEAR(inMenu.pixelColor(7, 7), m_palette->text(0));
        QCOMPARE(inMenu.pixel(1, 7), 0xffffffffu);
        QVERIFY(radio(nullptr).pixel(1, 7) != 0xffffffffu);
        option.state &= ~QStyle::State_On;
        QVERIFY(isWhite(radio(&menu)));
    }

    void checkBoxMarks()
    {
        QStyleOptionButton option;
        option.rect = QRect(0, 0, 14, 14);
        const auto box = [&](QStyle::State state) {
            option.state = QStyle::State_Enabled | state;
            return painted(QSize(14, 14), [&](QPainter *p) {
                m_style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, p, nullptr);
            });
        };
        const QImage unchecked = box(QStyle::State_Off);
        // A partially checked box has no mark of its own and looks exactly like an unchecked one.
        QCOMPARE(box(QStyle::State_NoChange), unchecked);
        QVERIFY(box(QStyle::State_On) != unchecked);
    }

    // Row 10 runs through the middle of the groove. At 50 the handle covers x from 90 to 110, so
    // 88 and 112 lie just outside it, one on each side.
    void sliderTrack()
    {
        const QImage minimum = slider(0);
        for (int x = 0; x < 200; ++x)
            QVERIFY2(!isBlue(minimum.pixelColor(x, 10)), qPrintable(QString::number(x)));

        const QImage half = slider(50);
        QVERIFY(isBlue(half.pixelColor(20, 10)));
        QVERIFY(isBlue(half.pixelColor(88, 10)));
        QVERIFY(!isBlue(half.pixelColor(112, 10)));
        COMPARE_NEAR(half.pixelColor(100, 10), QColor(Qt::white));

        // Turning the slider upside down keeps the handle in the middle at 50 and swaps the
        // coloured side from left to right.
        const QImage upsideDown = slider(50, true);
        QVERIFY(!isBlue(upsideDown.pixelColor(88, 10)));
        QVERIFY(isBlue(upsideDown.pixelColor(112, 10)));
        QVERIFY(isBlue(upsideDown.pixelColor(180, 10)));

        const QImage disabled = slider(50, false, false);
        const QColor track = disabled.pixelColor(20, 10);
        QVERIFY(!isBlue(track));
        // Red and blue may differ by at most 2, which asks for a neutral grey and not merely for a
        // less blue track.
        QVERIFY2(qAbs(track.red() - track.blue()) <= 2, qPrintable(track.name()));
        COMPARE_NEAR(disabled.pixelColor(100, 10), MPalette::greyed(Qt::white, false));
    }

    // An interval of 3 from 0 to 10 gives ticks at 0, 3, 6 and 9, so four; the end of the range
    // gets none. Value 5 puts the narrow handle between the ticks at 3 and 6, where it hides
    // neither.
    void sliderTicks()
    {
        QStyleOptionSlider option;
        option.rect = QRect(0, 0, 200, 21);
        option.orientation = Qt::Horizontal;
        option.minimum = 0;
        option.maximum = 10;
        option.tickInterval = 3;
        option.tickPosition = QSlider::TicksBelow;
        option.sliderValue = option.sliderPosition = 5;
        option.subControls = QStyle::SC_All;
        option.state = QStyle::State_Enabled;
        const QImage image =
            painted(QSize(200, 21), [&](QPainter *p) { m_style->drawComplexControl(QStyle::CC_Slider, &option, p); });
        const QRect handle = m_style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, nullptr);
        // Row 7 lies above the track, inside the ticks.
        int ticks = 0;
        bool inTick = false;
        for (int x = 0; x < 200; ++x) {
            // Leaves out the handle and one pixel on each side, whose soft edge could pass for
            // ink. A tick is counted only where ink begins, so one that is several pixels wide
            // still counts once.
            const bool ink = !handle.adjusted(-1, 0, 1, 0).contains(x, 7) && qGray(image.pixel(x, 7)) < 235;
            ticks += ink && !inTick;
            inTick = ink;
        }
        QCOMPARE(ticks, 4);
    }

    // The line width decides whether there is a frame at all: at 0 nothing is painted, at 1 the
    // top row takes the frame colour.
    void lineEditFrame()
    {
        QStyleOptionFrame option;
        option.rect = QRect(0, 0, 40, 20);
        option.state = QStyle::State_Enabled;
        option.lineWidth = 0;
        const auto frame = [&] {
            return painted(QSize(40, 20),
                           [&](QPainter *p) { m_style->drawPrimitive(QStyle::PE_FrameLineEdit, &option, p, nullptr); });
        };
        QVERIFY(isWhite(frame()));
        option.lineWidth = 1;
        COMPARE_NEAR(frame().pixelColor(20, 0), overWhite(m_palette->frameLine()));
    }
};

TOLVAR_TEST_CLASS(StyleTest)
TOLVAR_TEST_CLASS(StyleMetricsTest)
TOLVAR_TEST_CLASS(InputDrawersTest)

#include "tst_style.moc"
