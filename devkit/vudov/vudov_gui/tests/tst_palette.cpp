/*
 * Pins down the colours, lookups and drawings that MPalette produces, then the per-pixel
 * arithmetic of ColorAdjustment. Colours are turned into #AARRGGBB strings and compared with
 * literals, so a rounding change of a single step in one channel fails a test. A slot ending in
 * _data supplies rows for the slot without that suffix, which Qt Test runs once per row; column
 * names and types must match the QFETCH calls. The shared default palette is only read, so the
 * slots don't depend on their order. Because the Q_OBJECT classes are defined in a .cpp, the .moc
 * include at the end is required.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_gui/color_adjustment.h"
#include "vudov_gui/mpalette.h"
#include "vudov_gui/mpalette_pointer.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

// Puts alpha first and always writes it, so two colours that differ only in opacity compare as
// different. QColor::name gives lower-case digits; the literals in the tests are upper case.
QString argb(const QColor &color)
{
    return color.name(QColor::HexArgb).toUpper();
}

} // namespace

class PaletteTest : public QObject {
    Q_OBJECT

private slots:
    void shades()
    {
        // The shades run from white downwards in shrinking steps: 15, 14, 11, 11, 9, 8, 7, 6, 6.
        // Shade 0 is the lightest, which goes with isDark() being false.
        const MPalette &palette = *MPalette::defaultPalette();
        const QStringList expected = {"#FFFFFFFF", "#FFF0F0F0", "#FFE2E2E2", "#FFD7D7D7", "#FFCCCCCC",
                                      "#FFC3C3C3", "#FFBBBBBB", "#FFB4B4B4", "#FFAEAEAE", "#FFA8A8A8"};
        QStringList actual;
        int greySum = 0;
        for (int n = 0; n < MPalette::ShadeCount; ++n) {
            actual << argb(palette.shade(n));
            greySum += MPalette::greyValue(palette.shade(n).rgba());
        }
        QCOMPARE(actual, expected);
        // The sum of the ten channel values above, 255 + 240 + 226 + ... + 168. It holds only if
        // greyValue returns the channel itself for a colour whose three channels are equal.
        QCOMPARE(greySum, 2044);
        QVERIFY(!palette.isDark());
        QCOMPARE(argb(palette.base()), QStringLiteral("#FF808080"));
    }

    void roles()
    {
        // Text levels are one black at falling opacity, each two thirds of the level before: 255,
        // 170, 113.3, 75.6, 50.4, 33.6, rounded to whole alphas. Because they are translucent,
        // text takes on some of whatever it is painted over.
        const MPalette &palette = *MPalette::defaultPalette();
        QList<int> alphas;
        for (int n = 0; n < MPalette::TextCount; ++n) {
            alphas << palette.text(n).alpha();
            // QColor::rgb() reports alpha as 255 whatever the colour holds, so the mask removes
            // that byte and leaves only red, green and blue to compare with black.
            QCOMPARE(palette.text(n).rgb() & 0xFFFFFF, 0u);
        }
        // 255 × (2/3)³ is 75.56: text 3 rounds up to 76.
        QCOMPARE(alphas, (QList<int> {255, 170, 113, 76, 50, 34}));
        QCOMPARE(argb(palette.accentDark()), QStringLiteral("#FF245879"));
        // The colour channels are those of the accent, 419FD9; only alpha differs, 0x4C or 76 of
        // 255.
        QCOMPARE(argb(palette.accentTranslucent()), QStringLiteral("#4C419FD9"));
        QCOMPARE(argb(palette.shadow()), QStringLiteral("#20000000"));
        QCOMPARE(argb(palette.gray6()), QStringLiteral("#FFF2F2F7"));
        // Shade 6 is grey already: desaturating leaves it.
        QCOMPARE(argb(palette.frameLine()), QStringLiteral("#FFBBBBBB"));
        const QPalette &qt = palette.qPalette();
        QCOMPARE(argb(qt.color(QPalette::Active, QPalette::Window)), argb(palette.shade(1)));
        QCOMPARE(argb(qt.color(QPalette::Disabled, QPalette::Text)), QStringLiteral("#FF808080"));
        // A disabled selection turns into a grey shade, while an inactive window keeps the full
        // accent, as the next check shows.
        QCOMPARE(argb(qt.color(QPalette::Disabled, QPalette::Highlight)), argb(palette.shade(3)));
        QCOMPARE(argb(qt.color(QPalette::Inactive, QPalette::Highlight)), argb(palette.accent()));
        QCOMPARE(argb(qt.color(QPalette::Active, QPalette::ToolTipBase)), QStringLiteral("#FFFFFFE0"));
        // The average of black at alpha 255 and 170 ignores alpha: opaque black.
        QCOMPARE(argb(qt.color(QPalette::Active, QPalette::ToolTipText)), QStringLiteral("#FF000000"));
        QCOMPARE(argb(qt.color(QPalette::Active, QPalette::Mid)), QStringLiteral("#FFCCCCCC"));
        QCOMPARE(argb(qt.color(QPalette::Active, QPalette::BrightText)), QStringLiteral("#FFFFFFFF"));
    }

    void textOutOfRange_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("expectedLevel");
        // One step past either end is enough to show the clamping: the level moves to the nearest
        // valid one, 0 or TextCount - 1 = 5.
        QTest::newRow("-1") << -1 << 0;
        QTest::newRow("6") << 6 << 5;
    }

    void textOutOfRange()
    {
        QFETCH(int, level);
        QFETCH(int, expectedLevel);
        const MPalette &palette = *MPalette::defaultPalette();
        // Has to exist before text() is called, since the checks below count what was logged
        // during the comparison.
        test_support::LogCapture log;
        QCOMPARE(argb(palette.text(level)), argb(palette.text(expectedLevel)));
        const auto lines = log.matching(QStringLiteral("Wrong contrastLevel arg, out of range."));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().type, QtCriticalMsg);
        QVERIFY(lines.first().function.contains(QLatin1String("MPalette::text")));
        // Exactly one record also shows that the valid expectedLevel, read in the same comparison,
        // logs nothing.
        QCOMPARE(log.records().size(), 1);
    }

    void ofFollowsParentsButNotGrandchildren()
    {
        // Declared before the objects that refer to it, so it is destroyed after them and no
        // pointer to it outlives it.
        MPalette other;
        QObject grandparent;
        QObject parent(&grandparent);
        QObject child(&parent);
        // With nothing attached along the parent chain, and also for a null object, the lookup
        // falls back to the default palette instead of returning null.
        QCOMPARE(MPalette::of(&child), MPalette::defaultPalette());
        QCOMPARE(MPalette::of(nullptr), MPalette::defaultPalette());
        other.attachTo(&grandparent);
        // The child finds the palette two levels up. The object it was attached to finds it as
        // well, so the search starts at the object itself.
        QCOMPARE(MPalette::of(&child), &other);
        QCOMPARE(MPalette::of(&grandparent), &other);

        // A pointer two levels down is not seen from the top.
        QObject top;
        QObject middle(&top);
        // The pointer is a child of middle, which makes it a grandchild of top. The lookup
        // examines an object's direct children and then moves up to its parent, so it never
        // descends to this one from top.
        new MPalettePointer(&other, &middle);
        QCOMPARE(MPalette::of(&top), MPalette::defaultPalette());
        QCOMPARE(MPalette::of(&middle), &other);
        // A child with another name is not a palette pointer.
        QObject lone;
        MPalettePointer *renamed = new MPalettePointer(&other, &lone);
        // The lookup depends on the object name the pointer got when it was constructed. Renaming
        // it is enough to hide it, though its type and parent are unchanged.
        renamed->setObjectName(QStringLiteral("other"));
        QCOMPARE(MPalette::of(&lone), MPalette::defaultPalette());
    }

    void compose_data()
    {
        QTest::addColumn<QVector<QColor>>("colors");
        QTest::addColumn<QString>("expected");
        const QColor c = QColor::fromRgba(0xFF419FD9);
        // An empty list gives an invalid colour, so compose() checks only validity for this row
        // and the expected string goes unused.
        QTest::newRow("empty") << QVector<QColor> {} << QStringLiteral("#FF000000");
        QTest::newRow("one") << QVector<QColor> {c} << argb(c);
        QTest::newRow("under transparent") << QVector<QColor> {c, QColor(0, 0, 0, 0)} << argb(c);
        QTest::newRow("under opaque") << QVector<QColor> {c, QColor(Qt::red)} << QStringLiteral("#FFFF0000");
        // Later colours lie over earlier ones. White at alpha 128 over opaque black gives 255 ×
        // 128 / 255 = 128, or 0x80, in each channel, and the result stays opaque.
        QTest::newRow("white 50% over black")
            << QVector<QColor> {QColor(Qt::black), QColor(255, 255, 255, 128)} << QStringLiteral("#FF808080");
        // Alpha is 128 + 128 × 127 / 255 = 191.75, rounded to 0xC0. Blue on top contributes 128 of
        // that and red 63.75, so blue becomes 255 × 128 / 191.75 = 170 (0xAA) and red 85 (0x55).
        QTest::newRow("two translucent") << QVector<QColor> {QColor(255, 0, 0, 128), QColor(0, 0, 255, 128)}
                                         << QStringLiteral("#C05500AA");
    }

    void compose()
    {
        QFETCH(QVector<QColor>, colors);
        QFETCH(QString, expected);
        const QColor result = MPalette::compose(colors);
        QCOMPARE(result.isValid(), !colors.isEmpty());
        if (result.isValid())
            QCOMPARE(argb(result), expected);
    }

    void stateColor_data()
    {
        QTest::addColumn<QRgb>("color");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<QString>("expected");
        // The overlays need fromRgba to keep their alpha; the QColor(QRgb) constructor used for
        // the two base colours below ignores the alpha byte and makes them opaque.
        const QColor blackOverlay = QColor::fromRgba(0x10000000);
        const QColor whiteOverlay = QColor::fromRgba(0x20FFFFFF);
        const QColor accent(QRgb(0x419FD9));
        const QColor dark(QRgb(0x202020));
        QTest::newRow("accent at rest") << accent.rgb() << true << false << false << argb(accent);
        // Its grey value is 147: black at alpha 16 goes over it.
        QTest::newRow("accent hovered") << accent.rgb() << true << true << false
                                        << argb(MPalette::compose({accent, blackOverlay}));
        // Hover and press each add one overlay, so the black goes on twice. The nested compose
        // keeps the rounding between the two steps, which a single three-colour call might not
        // reproduce.
        QTest::newRow("accent hovered and pressed")
            << accent.rgb() << true << true << true
            << argb(MPalette::compose({MPalette::compose({accent, blackOverlay}), blackOverlay}));
        // Grey value 32 is on the dark side, so the overlay is white and hovering lightens the
        // colour instead of darkening it.
        QTest::newRow("dark hovered") << dark.rgb() << true << true << false
                                      << argb(MPalette::compose({dark, whiteOverlay}));
        // Disabled wins over hovered and pressed: no overlay is added, and the result is the
        // colour's grey value, (65 + 159 + 217) / 3 = 147 = 0x93, in all three channels.
        QTest::newRow("accent disabled") << accent.rgb() << false << true << true << QStringLiteral("#FF939393");
    }

    void stateColor()
    {
        QFETCH(QRgb, color);
        QFETCH(bool, enabled);
        QFETCH(bool, hovered);
        QFETCH(bool, pressed);
        QFETCH(QString, expected);
        QCOMPARE(argb(MPalette::stateColor(QColor(color), enabled, hovered, pressed)), expected);
        // Guards the overlays themselves: a hovered colour that came out equal to its resting
        // colour would give the user no feedback.
        if (enabled && hovered)
            QVERIFY(argb(MPalette::stateColor(QColor(color), enabled, hovered, pressed)) != argb(QColor(color)));
    }

    void colourHelpers()
    {
        // Each channel is a plain mean: (0 + 255 + 255) / 3 = 170 = 0xAA. An empty list has no
        // mean and gives an invalid colour.
        QCOMPARE(argb(MPalette::average({QColor(Qt::black), QColor(Qt::white), QColor(Qt::white)})),
                 QStringLiteral("#FFAAAAAA"));
        QVERIFY(!MPalette::average({}).isValid());
        // Only the colour channels are inverted, 255 - 0x10 = 0xEF and so on; alpha 0x40 is kept.
        QCOMPARE(argb(MPalette::inverted(QColor(0x10, 0x20, 0x30, 0x40))), QStringLiteral("#40EFDFCF"));
        QVERIFY(!MPalette::inverted(QColor()).isValid());
        // These two values fix the threshold: a grey value must be above 128 to count as light,
        // and 128 itself is dark.
        QVERIFY(MPalette::isLight(0xFF818181));
        QVERIFY(!MPalette::isLight(0xFF808080));
        // Grey, lighter by 60 % then darker by 20 %.
        QCOMPARE(argb(MPalette::greyed(QColor(Qt::black), false)), QStringLiteral("#FF7B7B7B"));
        // With true the steps go the other way. White darkened by 60 % is 255 - 153 = 102;
        // lightened by 20 % it gains 153 × 20 / 100 = 30, giving 132 = 0x84. For black above, 153
        // - 30 = 123 = 0x7B.
        QCOMPARE(argb(MPalette::greyed(QColor(Qt::white), true)), QStringLiteral("#FF848484"));
    }

    void drawFrameLines_data()
    {
        QTest::addColumn<int>("edges");
        QTest::addColumn<bool>("top");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("bottom");
        // The edges argument is a bit mask. 5 and 10 have no bit in common and together make 15,
        // so these rows cover both halves, the whole and nothing.
        QTest::newRow("5: top and right") << 5 << true << false << true << false;
        QTest::newRow("10: left and bottom") << 10 << false << true << false << true;
        QTest::newRow("15: all") << 15 << true << true << true << true;
        QTest::newRow("0: none") << 0 << false << false << false << false;
    }

    void drawFrameLines()
    {
        QFETCH(int, edges);
        QFETCH(bool, top);
        QFETCH(bool, left);
        QFETCH(bool, right);
        QFETCH(bool, bottom);
        QImage image(10, 8, QImage::Format_ARGB32);
        image.fill(0);
        {
            // The inner scope ends the painter before the pixels are read. Antialiasing is
            // switched on deliberately: the lines must still fill whole pixels and not spread at
            // partial alpha over two rows or columns.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            MPalette::drawFrameLines(QColor(Qt::black), edges, &painter);
        }
        const auto set = [&image](int x, int y) { return qAlpha(image.pixel(x, y)) == 255; };
        // The middle of each edge, away from the corners.
        QCOMPARE(set(5, 0), top);
        QCOMPARE(set(0, 4), left);
        QCOMPARE(set(9, 4), right);
        QCOMPARE(set(5, 7), bottom);
        QVERIFY(!set(5, 4));
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += image.pixel(x, y) != 0;
        // Corner pixels belong to two edges and must be counted once. All four edges give 10 + 10
        // + 8 + 8 - 4 = 32; top and right give 10 + 8 - 1 = 17. Any stray or blurred pixel raises
        // the count.
        QCOMPARE(painted, (top ? 10 : 0) + (bottom ? 10 : 0) + (left ? 8 : 0) + (right ? 8 : 0) - (top && left)
                              - (top && right) - (bottom && left) - (bottom && right));
    }

    void renderText()
    {
        QFont font;
        font.setPixelSize(20);
        QVERIFY(MPalette::renderText(QString(), font, QColor(Qt::black), 1.0).isNull());
        const QImage one = MPalette::renderText(QStringLiteral("Tolvar"), font, QColor(Qt::black), 1.0);
        const QImage two = MPalette::renderText(QStringLiteral("Tolvar"), font, QColor(Qt::black), 2.0);
        QVERIFY(!one.isNull());
        QCOMPARE(two.devicePixelRatio(), 2.0);
        // The image is measured in physical pixels, so doubling the ratio doubles the height
        // exactly, while the layout size in logical pixels stays the same.
        QCOMPARE(two.height(), 2 * one.height());
        bool inked = false;
        for (int y = 0; y < one.height() && !inked; ++y)
            for (int x = 0; x < one.width() && !inked; ++x)
                inked = qAlpha(one.pixel(x, y)) > 128;
        QVERIFY(inked);
    }

    void onlyTheDefaultPaletteExists()
    {
        MPalette palette;
        // A palette constructed without arguments starts with the same colours as the default one,
        // checked here through accentDark.
        QCOMPARE(argb(palette.accentDark()), argb(MPalette::defaultPalette()->accentDark()));
        QSignalSpy spy(&palette, &MPalette::changed);
        QCOMPARE(spy.count(), 0);
    }
};
TOLVAR_TEST_CLASS(PaletteTest)

class ColorAdjustmentTest : public QObject {
    Q_OBJECT

private slots:
    void pixelStep_data()
    {
        QTest::addColumn<QRgb>("pixel");
        QTest::addColumn<int>("hueShift");
        QTest::addColumn<int>("saturation");
        QTest::addColumn<int>("lightness");
        QTest::addColumn<QColor>("colorize");
        QTest::addColumn<QString>("expected");
        // An invalid QColor means that no colorizing is done, so these rows show the other three
        // settings alone.
        const QColor none;
        QTest::newRow("nothing leaves grey") << QRgb(0x80404040) << 0 << 0 << 0 << none << "#80404040";
        QTest::newRow("hue leaves grey") << QRgb(0xFF404040) << 90 << 0 << 0 << none << "#FF404040";
        QTest::newRow("lightness 100") << QRgb(0xFF123456) << 0 << 0 << 100 << none << "#FFFFFFFF";
        QTest::newRow("lightness -100") << QRgb(0xFF123456) << 0 << 0 << -100 << none << "#FF000000";
        QTest::newRow("lightness beyond 100") << QRgb(0xFF123456) << 0 << 0 << 400 << none << "#FFFFFFFF";
        // Lightening moves each channel towards 255 by a percentage of the distance left, in whole
        // numbers: 255 × 50 / 100 = 127 = 0x7F.
        QTest::newRow("lightness 50") << QRgb(0xFF000000) << 0 << 0 << 50 << none << "#FF7F7F7F";
        // The amount removed is what gets truncated: 3 × 50 / 100 = 1, so 3 becomes 2.
        QTest::newRow("lightness -50 truncates") << QRgb(0xFF030303) << 0 << 0 << -50 << none << "#FF020202";
        // (0x12 + 0x34 + 0x56) / 3 = 0x34.
        QTest::newRow("saturation -100") << QRgb(0xFF123456) << 0 << -100 << 0 << none << "#FF343434";
        // Each channel goes halfway to the mean 0x34: 0x12 rises to 0x23, 0x56 falls to 0x45, and
        // the middle channel is already there.
        QTest::newRow("saturation -50") << QRgb(0xFF123456) << 0 << -50 << 0 << none << "#FF233445";
        // d = min(0x12, 255 - 0x56) × 50 / 100 = 9.
        QTest::newRow("saturation 50, all different") << QRgb(0xFF123456) << 0 << 50 << 0 << none << "#FF09345F";
        // Red and green share the maximum: each rises by d / 2; blue falls by d.
        QTest::newRow("saturation 100, pair at max") << QRgb(0xFF808040) << 0 << 100 << 0 << none << "#FFA0A000";
        // The reverse of the row above: d = min(0x40, 255 - 0x80) = 64, so the two low channels
        // fall by 32 each and blue rises by 64. The sum of the channels is unchanged.
        QTest::newRow("saturation 100, pair at min") << QRgb(0xFF404080) << 0 << 100 << 0 << none << "#FF2020C0";
        // d = min(0x40, 255 - 0xC0) = 63.
        QTest::newRow("saturation 100, bound by the maximum")
            << QRgb(0xFF4080C0) << 0 << 100 << 0 << none << "#FF0180FF";
        QTest::newRow("saturation grey untouched") << QRgb(0xFF777777) << 0 << 100 << 0 << none << "#FF777777";
        // 200 × 255 / 256 = 199.
        QTest::newRow("colorize red") << QRgb(0xC8000000) << 0 << 0 << 0 << QColor(Qt::red) << "#C7FF0000";
        // The tint's own alpha scales the pixel's: 255 × 128 / 256 = 127 = 0x7F.
        QTest::newRow("colorize translucent")
            << QRgb(0xFF000000) << 0 << 0 << 0 << QColor(0, 0, 255, 128) << "#7F0000FF";
        QTest::newRow("hue 200 acts as 180") << QRgb(0xFFFF0000) << 200 << 0 << 0 << none << "#FF00FFFF";
        QTest::newRow("hue -180") << QRgb(0xFFFF0000) << -180 << 0 << 0 << none << "#FF00FFFF";
        // Hue 0.9 (324°) + 90° wraps to 0.15 (54°).
        QTest::newRow("hue wraps") << QColor::fromHsvF(0.9, 1.0, 1.0).rgba() << 90 << 0 << 0 << none
                                   << QColor::fromHsvF(0.15, 1.0, 1.0).name(QColor::HexArgb).toUpper();
    }

    void pixelStep()
    {
        QFETCH(QRgb, pixel);
        QFETCH(int, hueShift);
        QFETCH(int, saturation);
        QFETCH(int, lightness);
        QFETCH(QColor, colorize);
        QFETCH(QString, expected);
        const ColorAdjustment adjustment(hueShift, saturation, lightness, colorize);
        QCOMPARE(argb(adjustment.apply(QColor::fromRgba(pixel))), expected);
        // The copying and in-place forms must agree for every row, so a change to one has to be
        // made to both.
        QColor inPlace = QColor::fromRgba(pixel);
        adjustment.applyInPlace(inPlace);
        QCOMPARE(argb(inPlace), expected);

        // The image form: every pixel of every line, straight alpha.
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(QColor::fromRgba(pixel));
        image.setDevicePixelRatio(2);
        const QImage adjusted = adjustment.apply(image);
        QCOMPARE(adjusted.format(), QImage::Format_ARGB32);
        QCOMPARE(adjusted.devicePixelRatio(), 2.0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                QCOMPARE(argb(QColor::fromRgba(adjusted.pixel(x, y))), expected);
    }

    void premultipliedImagesAreConverted()
    {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        // Black has the same channels in premultiplied and straight form, so the expected value
        // depends only on alpha: 200 × 255 / 256 = 199 = 0xC7. The in-place call changes the
        // format of the caller's image.
        image.setPixel(0, 0, qRgba(0, 0, 0, 200));
        ColorAdjustment(0, 0, 0, QColor(Qt::red)).applyInPlace(image);
        QCOMPARE(image.format(), QImage::Format_ARGB32);
        QCOMPARE(argb(QColor::fromRgba(image.pixel(0, 0))), QStringLiteral("#C7FF0000"));
    }
};
TOLVAR_TEST_CLASS(ColorAdjustmentTest)

#include "tst_palette.moc"
