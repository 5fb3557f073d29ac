/*
 * Checks that widgets, glyphs, icons and fonts follow the DPI and pixel ratio of the screen the
 * tests run on, and saves screenshots of the kit's visible parts. Expected sizes are computed from
 * expectedDpi() and expectedRatio(), so the same tests hold for different screen settings. The
 * widgets in the anonymous namespace lay out glyphs and palette roles as sheets; the slots grab
 * them, check what can be checked by pixel or count, and save the picture under a name carrying
 * DPI and ratio. Layout is in logical pixels, grabbed images in physical ones, and the ratio
 * converts between them.
 */
#include "style_test_support.h"
#include "test_support/gui/screenshots.h"
#include "test_support/test_registry.h"
#include "vudov_gui/color_adjustment.h"
#include "vudov_gui/dpi.h"
#include "vudov_gui/glyphs.h"
#include "vudov_gui/info_button.h"
#include "vudov_gui/mbutton.h"
#include "vudov_gui/mbutton_style.h"
#include "vudov_gui/mpalette.h"
#include "vudov_gui/popup_box_section.h"
#include "vudov_gui/svg_icon.h"
#include "vudov_gui/typography.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

using style_test::expectedDpi;
using style_test::expectedRatio;

// Lists the resource folder instead of keeping a fixed list, so a new glyph file shows up in the
// sheet by itself. Removing four characters turns a file name into the name Glyphs::load expects,
// which requires every file there to have a three-letter extension.
QStringList glyphNames()
{
    Glyphs::load(QStringLiteral("arrowDown"));
    QStringList names = QDir(Glyphs::resourceFolder()).entryList(QDir::Files, QDir::Name);
    for (QString &name : names)
        name.chop(4);
    return names;
}

// Every glyph at one design size, tinted text(1) as the kit paints them.
class GlyphSheet : public QWidget {
public:
    // The height needs the number of rows rounded up: 25 names give (25 + 11) / 12 = 3 rows.
    // cellSide() reads m_designSize, which is already set when the body runs.
    GlyphSheet(int designSize)
        : m_designSize(designSize)
        , m_names(glyphNames())
    {
        const int cell = cellSide();
        resize(Columns * cell, (m_names.size() + Columns - 1) / Columns * cell);
    }

    static constexpr int Columns = 12;
    // Leaves 4 design pixels on each side of the glyph. At 96 DPI a 16-pixel glyph gets a cell of
    // 24, at 144 DPI one of 36.
    int cellSide() const { return Dpi(this).scaled(m_designSize + 8); }
    // Gives logical pixels, filling rows from the left: with cells of 24, index 13 is column 1 of
    // row 1, at (24, 24). The test uses the same rectangle to find a glyph in the grabbed image.
    QRect cellRect(int index) const
    {
        const int cell = cellSide();
        return QRect(index % Columns * cell, index / Columns * cell, cell, cell);
    }
    int count() const { return m_names.size(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const MPalette &palette = *MPalette::of(this);
        const Dpi dpi(this);
        QPainter painter(this);
        painter.fillRect(rect(), palette.shade(1));
        // Hue, saturation and lightness are left at 0, so only the colorize step acts; the alpha
        // of text(1) thins the glyph as it would thin text.
        const ColorAdjustment tint(0, 0, 0, palette.text(1));
        for (int i = 0; i < m_names.size(); ++i) {
            const QImage image =
                tint.apply(Glyphs::load(m_names.at(i)).toImage(QSizeF(m_designSize, m_designSize), dpi));
            const QRect cell = cellRect(i);
            // The image size is in physical pixels while the painter works in logical ones. At 96
            // DPI and ratio 2 a 16-pixel glyph is 32 pixels wide; divided by 2 it is 16 again and
            // centres with a margin of (24 - 16) / 2 = 4.
            const QSizeF side = QSizeF(image.size()) / image.devicePixelRatio();
            painter.drawImage(
                QPointF(cell.x() + (cell.width() - side.width()) / 2, cell.y() + (cell.height() - side.height()) / 2),
                image);
        }
    }

private:
    int m_designSize;
    QStringList m_names;
};

// Holds its own copy of the colour, so a swatch shows the value the palette had when the list was
// made.
struct Role {
    QString name;
    QColor color;
};

// The indexed roles come from the counts in MPalette and follow them, but the named ones are
// listed by hand: a new named role must be added here, and the count expected in the screenshot
// test raised with it.
QList<Role> paletteRoles(const MPalette &p)
{
    QList<Role> roles {{QStringLiteral("base"), p.base()}};
    for (int n = 0; n < MPalette::ShadeCount; ++n)
        roles << Role {QStringLiteral("shade %1").arg(n), p.shade(n)};
    for (int n = 0; n < MPalette::TextCount; ++n)
        roles << Role {QStringLiteral("text %1").arg(n), p.text(n)};
    roles << Role {"accent", p.accent()} << Role {"accentDark", p.accentDark()} << Role {"shadow", p.shadow()}
          << Role {"shadowLight", p.shadowLight()} << Role {"link", p.link()} << Role {"linkVisited", p.linkVisited()}
          << Role {"accentTranslucent", p.accentTranslucent()} << Role {"frameLine", p.frameLine()}
          << Role {"dim", p.dim()} << Role {"blue", p.blue()} << Role {"green", p.green()}
          << Role {"indigo", p.indigo()} << Role {"orange", p.orange()} << Role {"pink", p.pink()}
          << Role {"purple", p.purple()} << Role {"red", p.red()} << Role {"teal", p.teal()}
          << Role {"yellow", p.yellow()} << Role {"magenta", p.magenta()} << Role {"gray", p.gray()}
          << Role {"gray2", p.gray2()} << Role {"gray3", p.gray3()} << Role {"gray4", p.gray4()}
          << Role {"gray5", p.gray5()} << Role {"gray6", p.gray6()};
    return roles;
}

// The palette's roles as swatches with their names and values.
class PaletteSwatches : public QWidget {
public:
    PaletteSwatches()
        : m_roles(paletteRoles(*MPalette::defaultPalette()))
    {
        setFont(Typography::global().applicationFont());
        const Dpi dpi(this);
        // Three columns of 210 by 28 design pixels, with the row count rounded up: 42 roles take
        // (42 + 2) / 3 = 14 rows, so 630 by 392 at 96 DPI.
        resize(dpi.scaled(QSize(3 * 210, (m_roles.size() + 2) / 3 * 28)));
    }

    int count() const { return m_roles.size(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const MPalette &palette = *MPalette::of(this);
        const Dpi dpi(this);
        QPainter painter(this);
        painter.fillRect(rect(), palette.shade(0));
        for (int i = 0; i < m_roles.size(); ++i) {
            const QRect cell(dpi.scaled(i % 3 * 210), dpi.scaled(i / 3 * 28), dpi.scaled(210), dpi.scaled(28));
            const QRect swatch(cell.x() + dpi.scaled(4), cell.y() + dpi.scaled(4), dpi.scaled(40), dpi.scaled(20));
            // A checked ground shows translucent roles.
            painter.fillRect(swatch, Qt::white);
            // Grey goes on the top left and bottom right quarters over the white, and the role's
            // colour on top of both. An opaque role hides the pattern; a translucent one lets it
            // through.
            painter.fillRect(swatch.adjusted(0, 0, -swatch.width() / 2, -swatch.height() / 2), palette.gray3());
            painter.fillRect(swatch.adjusted(swatch.width() / 2, swatch.height() / 2, 0, 0), palette.gray3());
            painter.fillRect(swatch, m_roles.at(i).color);
            painter.setPen(palette.text(0));
            // The text starts 50 design pixels into the cell, 6 past the swatch, which ends at 4 +
            // 40 = 44.
            painter.drawText(cell.adjusted(dpi.scaled(50), 0, 0, 0), Qt::AlignVCenter,
                             m_roles.at(i).name + QStringLiteral("  ")
                                 + m_roles.at(i).color.name(QColor::HexArgb).toUpper());
        }
    }

private:
    QList<Role> m_roles;
};

// Keeps the pictures of different screen settings apart, for example dpi96-ratio2. Without it,
// runs at two settings would save under the same name.
QString variantTag(const QWidget *widget)
{
    const Dpi dpi(widget);
    return QStringLiteral("dpi%1-ratio%2").arg(dpi.dpiY()).arg(dpi.devicePixelRatio());
}

} // namespace

// Compares what Dpi, Glyphs and the fonts report for a real widget with values worked out from the
// expected screen settings.
class ScreenDpiTest : public QObject {
    Q_OBJECT

private slots:
    void widgetsSeeTheScreen()
    {
        QWidget widget;
        const Dpi dpi(&widget);
        QCOMPARE(dpi.toString(), Dpi(expectedDpi(), expectedDpi(), expectedRatio()).toString());
        // Design sizes are meant for 96 DPI and are scaled and then rounded for each dimension: at
        // 144 DPI, 540 by 400 becomes 810 by 600.
        QCOMPARE(dpi.scaled(QSize(540, 400)),
                 QSize(qRound(540.0 * expectedDpi() / 96), qRound(400.0 * expectedDpi() / 96)));
        // A glyph of 16 design pixels in physical pixels.
        const QImage image = Glyphs::arrowDown().toImage(QSizeF(16, 16), dpi);
        // DPI and ratio both enlarge the bitmap: at 144 DPI and ratio 2, 16 × 1.5 × 2 = 48
        // physical pixels. The ratio is stored on the image, so it still paints at 24 logical
        // pixels.
        const int side = qRound(16.0 * expectedDpi() / 96 * expectedRatio());
        QCOMPARE(image.size(), QSize(side, side));
        QCOMPARE(image.devicePixelRatio(), expectedRatio());
        // Icons are made for the largest ratio among the screens.
        const QIcon icon = Glyphs::arrowDown().toIcon(*MPalette::defaultPalette());
        // An icon has no widget to take a DPI from, so only the ratio counts here: 32 design
        // pixels at ratio 2 give one size of 64.
        const int iconSide = qRound(32 * expectedRatio());
        QCOMPARE(icon.availableSizes(QIcon::Active), (QList<QSize> {QSize(iconSide, iconSide)}));
        // Text point sizes follow the DPI.
        QFont font(Typography::global().applicationFont());
        font.setPointSizeF(18);
        QCOMPARE(QFontMetricsF(font).fontDpi(), double(expectedDpi()));
    }
};
TOLVAR_TEST_CLASS(ScreenDpiTest)

class ScreenshotsTest : public QObject {
    Q_OBJECT

private slots:
    void glyphs_data()
    {
        QTest::addColumn<int>("designSize");
        QTest::newRow("16") << 16;
        QTest::newRow("32") << 32;
    }

    void glyphs()
    {
        QFETCH(int, designSize);
        GlyphSheet sheet(designSize);
        // grab() paints the widget into a pixmap without showing it, so this test doesn't need an
        // active window.
        const QPixmap grabbed = sheet.grab();
        QCOMPARE(grabbed.devicePixelRatio(), expectedRatio());
        QVERIFY(test_support::saveScreenshot(grabbed,
                                             QStringLiteral("glyphs-%1px-%2").arg(designSize).arg(variantTag(&sheet))));
        // Every cell holds a visible drawing in the tint, on the shade.
        const QImage image = grabbed.toImage().convertToFormat(QImage::Format_ARGB32);
        const QRgb ground = MPalette::defaultPalette()->shade(1).rgb();
        const double ratio = grabbed.devicePixelRatio();
        for (int i = 0; i < sheet.count(); ++i) {
            const QRect cell = sheet.cellRect(i);
            int inked = 0;
            // QRect::bottom() is the last row inside the cell, hence the + 1 for an exclusive end.
            // At ratio 1.5 a cell of 24 at y 24 covers rows 36 to 71, and the next starts at 72,
            // so neighbours neither overlap nor leave a gap.
            for (int y = int(cell.top() * ratio); y < int((cell.bottom() + 1) * ratio); ++y)
                for (int x = int(cell.left() * ratio); x < int((cell.right() + 1) * ratio); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    inked += pixel != ground;
                    // The ground is a grey shade and the tint is translucent black, so any blend
                    // of them is grey. A pixel whose red and blue differ means the drawing kept a
                    // colour of its own.
                    QCOMPARE(qRed(pixel), qBlue(pixel));
                }
            QVERIFY2(inked > 10, qPrintable(QStringLiteral("glyph %1 is blank").arg(i)));
        }
    }

    // Rows: base, light and title-bar style; columns: idle, hovered,
    // pressed, focused, checked, disabled.
    void buttonStyles()
    {
        const QList<MButtonStyleBase *> styles {MButtonStyleBase::defaultStyle(), MButtonStyleLight::global(),
                                                MButtonStyleTitleBar::global()};
        constexpr int States = 6;
        const int cell = 110;
        const int rowHeight = 48;
        QImage sheet;
        for (int row = 0; row < styles.size(); ++row) {
            for (int state = 0; state < States; ++state) {
                // A new window and button for each picture keep one state from carrying over into
                // the next. The window owns the layout and the button and deletes them at the end
                // of the pass.
                QWidget window;
                auto *layout = new QVBoxLayout(&window);
                const bool light = row > 0;
                // The light and title-bar rows get an empty text, so these styles are shown with
                // the icon alone.
                auto *button = new MButton(Glyphs::saveFile(), light ? QString() : QStringLiteral("Start"), &window);
                button->setButtonStyle(styles[row]);
                // Needed for the checked column: Qt ignores setChecked on a button that isn't
                // checkable.
                button->setCheckable(true);
                layout->addWidget(button);
                window.show();
                window.activateWindow();
                // Keyboard focus only takes effect in the active window, so the focused column
                // depends on this wait.
                QVERIFY(QTest::qWaitForWindowActive(&window));
                // Activating the window may hand the focus to its button. It is cleared here so
                // that a focus mark can appear only in the column that sets it.
                button->clearFocus();
                if (state == 1)
                    button->setAttribute(Qt::WA_UnderMouse);
                if (state == 2)
                    button->setDown(true);
                if (state == 3)
                    button->setFocus();
                if (state == 4)
                    button->setChecked(true);
                if (state == 5)
                    button->setEnabled(false);
                const QPixmap grabbed = button->grab();
                const double ratio = grabbed.devicePixelRatio();
                // The sheet is created at the first grab because its ratio is taken from that
                // pixmap. It measures 6 × 110 by 3 × 48, or 660 by 144 logical pixels, times the
                // ratio.
                if (sheet.isNull()) {
                    sheet = QImage(QSize(cell * States, rowHeight * styles.size()) * ratio,
                                   QImage::Format_ARGB32_Premultiplied);
                    sheet.setDevicePixelRatio(ratio);
                    sheet.fill(MPalette::defaultPalette()->shade(1));
                }
                // Created after the fill and destroyed at the end of each pass, since an image can
                // have only one active painter at a time. Coordinates are logical: row 2, state 5
                // lands at (558, 104).
                QPainter painter(&sheet);
                painter.drawPixmap(QPoint(state * cell + 8, row * rowHeight + 8), grabbed);
            }
        }
        QCOMPARE(sheet.devicePixelRatio(), expectedRatio());
        QVERIFY(test_support::saveScreenshot(
            sheet, QStringLiteral("button-styles-dpi%1-ratio%2").arg(expectedDpi()).arg(expectedRatio())));
    }

    void infoButtonOverlay()
    {
        QWidget window;
        window.setAutoFillBackground(true);
        auto *layout = new QGridLayout(&window);
        // Row 0 and column 0 take all spare space, which pushes the button into the bottom right
        // corner and leaves room above it for the overlay.
        layout->setRowStretch(0, 1);
        layout->setColumnStretch(0, 1);
        layout->addWidget(new QLabel(QStringLiteral("Port")), 1, 0);
        auto *button = new InfoButton(QStringLiteral("The port the server listens on. A change takes effect when "
                                                     "the server is started again."),
                                      &window);
        layout->addWidget(button, 1, 1);
        window.resize(320, 200);
        window.show();
        button->click();
        // Runs the event loop until the overlay exists, so it may appear after click() has
        // returned. It is looked up below the window, which is why the window's grab includes it.
        QTRY_VERIFY(window.findChild<InfoButtonOverlay *>() != nullptr);
        const QPixmap grabbed = window.grab();
        QCOMPARE(grabbed.devicePixelRatio(), expectedRatio());
        QVERIFY(test_support::saveScreenshot(grabbed, QStringLiteral("info-overlay-") + variantTag(&window)));
    }

    void popupBoxSection()
    {
        QWidget window;
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        // A margin on all sides keeps the section clear of the window's edge, so its outline can
        // be told from the background in the picture.
        layout->setContentsMargins(16, 16, 16, 16);
        auto *section = new PopupBoxSection(&window);
        auto *sectionLayout = new QVBoxLayout(section);
        sectionLayout->addWidget(new QLabel(QStringLiteral("Section text")));
        layout->addWidget(section);
        window.resize(200, 120);
        window.show();
        const QPixmap grabbed = window.grab();
        QCOMPARE(grabbed.devicePixelRatio(), expectedRatio());
        QVERIFY(test_support::saveScreenshot(grabbed, QStringLiteral("popup-box-section-") + variantTag(&window)));
    }

    void paletteRoles()
    {
        PaletteSwatches swatches;
        // One base, 10 shades, 6 text levels and 25 named roles. The fixed number catches a role
        // dropped from the list or a changed count in MPalette.
        QCOMPARE(swatches.count(), 42);
        QVERIFY(test_support::saveScreenshot(swatches.grab(), QStringLiteral("palette-") + variantTag(&swatches)));
    }

    void fonts()
    {
        const Typography &typography = Typography::global();
        QWidget window;
        window.setAutoFillBackground(true);
        window.setPalette(MPalette::defaultPalette()->qPalette());
        auto *layout = new QVBoxLayout(&window);
        const QList<QPair<QString, QFont>> lines = {
            {QStringLiteral("Application"), typography.applicationFont()},
            {QStringLiteral("Monospaced"), typography.monospacedFont()},
            {QStringLiteral("Emoji"), typography.emojiFont()},
        };
        for (const auto &line : lines) {
            // The two-argument arg() fills %1 and %2 in one pass, so a percent sign in a family
            // name can't be mistaken for a place marker. The size shown is in points; a font set
            // by pixel size would read -1.
            auto *label = new QLabel(QStringLiteral("%1: %2 %3 pt \u2014 Tolvar 0123 The quick brown fox ")
                                         .arg(line.first, line.second.family())
                                         .arg(line.second.pointSizeF())
                                     + QString::fromUtf8("\xF0\x9F\x98\x8A\xF0\x9F\x91\x8D\xF0\x9F\x8E\x89"));
            label->setFont(line.second);
            layout->addWidget(label);
        }
        // Fits the window to its labels while it is still hidden; grab() would otherwise use a
        // size unrelated to the text, and long lines could be cut off.
        window.adjustSize();
        const QPixmap grabbed = window.grab();
        QVERIFY(!grabbed.isNull());
        QVERIFY(test_support::saveScreenshot(grabbed, QStringLiteral("fonts-") + variantTag(&window)));
    }
};
TOLVAR_TEST_CLASS(ScreenshotsTest)

#include "tst_screen.moc"
