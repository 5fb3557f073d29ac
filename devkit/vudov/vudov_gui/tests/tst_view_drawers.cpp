/*
 * Paints single style elements into small images and judges them by their pixels. A fresh style is
 * made for each run of a test, an option struct describes the element, and the painted image is
 * compared with palette colours, with the position of the ink, or with what the plain Fusion style
 * draws. Colours that may be translucent are first laid over a known background, since an image
 * holds just the blended result. The options are filled by hand, so no window has to be shown.
 */
#include "style_test_support.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_gui/impl/view_drawers.h"
#include "vudov_gui/mpalette.h"

#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStyleOption>
#include <QTableView>
#include <QTest>

using namespace style_test;

namespace {

// The darkest pixel of the image.
QColor darkest(const QImage &image)
{
    // Starting from white makes an empty or blank image return white. The strict comparison keeps
    // the first of several equally dark pixels.
    QColor result(Qt::white);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < qGray(result.rgb()))
                result = image.pixelColor(x, y);
    return result;
}

} // namespace

class ViewDrawersTest : public QObject {
    Q_OBJECT

private:
    // Replaced by init() before each test function and data row, so nothing cached in a style
    // passes from one run to the next.
    QScopedPointer<MStyle> m_style;
    // Borrowed from MPalette and not deleted here. The expected colours are read from it, so the
    // tests hold no colour values of their own.
    const MPalette *m_palette = MPalette::defaultPalette();

    // The image is as large as the item's rect, which has to start at the origin for the item to
    // lie inside it. The font goes on the painter, separately from the metrics held by the option.
    QImage menuItem(const QStyleOptionMenuItem &item, QWidget *menu, const QFont &font = QFont())
    {
        return painted(item.rect.size(), [&](QPainter *p) {
            p->setFont(font);
            m_style->drawControl(QStyle::CE_MenuItem, &item, p, menu);
        });
    }

    static QStyleOptionMenuItem itemOption(QMenu &menu, const QString &text)
    {
        QStyleOptionMenuItem item;
        // This call takes the rect, state, metrics, palette and direction from the widget, so it
        // has to come before the assignments below or it would overwrite them.
        item.initFrom(&menu);
        item.rect = QRect(0, 0, 200, 24);
        item.text = text;
        item.fontMetrics = menu.fontMetrics();
        item.menuItemType = QStyleOptionMenuItem::Normal;
        item.checkType = QStyleOptionMenuItem::NotCheckable;
        item.state = QStyle::State_Enabled;
        return item;
    }

private slots:
    void init() { m_style.reset(createStyle()); }

    void verticalHeaderIsTheBaseStyles()
    {
        QScopedPointer<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QStyleOptionHeader header;
        header.rect = QRect(0, 0, 40, 22);
        header.orientation = Qt::Vertical;
        header.text = QStringLiteral("12");
        // The hover flag is set on purpose: it tints a horizontal section, but here the result
        // must still match Fusion pixel by pixel.
        header.state = QStyle::State_Enabled | QStyle::State_MouseOver;
        const auto paint = [&](QStyle *style) {
            return painted(QSize(40, 22), [&](QPainter *p) { style->drawControl(QStyle::CE_Header, &header, p); });
        };
        QCOMPARE(paint(m_style.data()), paint(fusion.data()));
    }

    void horizontalHeaderSections_data()
    {
        QTest::addColumn<int>("state");
        // The role is an index into the expected colours of the test: 0 pressed, 1 hovered, 2
        // plain.
        QTest::addColumn<int>("role");
        // Both flags are set in this row, and the pressed colour has to win over the hovered one.
        QTest::newRow("pressed and hovered") << int(QStyle::State_Sunken | QStyle::State_MouseOver) << 0;
        QTest::newRow("hovered") << int(QStyle::State_MouseOver) << 1;
        QTest::newRow("plain") << 0 << 2;
    }

    void horizontalHeaderSections()
    {
        QFETCH(int, state);
        QFETCH(int, role);
        QHeaderView view(Qt::Horizontal);
        QStyleOptionHeader header;
        header.initFrom(&view);
        header.rect = QRect(0, 0, 80, 22);
        header.orientation = Qt::Horizontal;
        header.state = QStyle::State_Enabled | QStyle::State_Horizontal | QStyle::State(state);
        header.sortIndicator = QStyleOptionHeader::SortUp;
        header.text = QStringLiteral("Name");
        const QImage image =
            painted(QSize(80, 22), [&](QPainter *p) { m_style->drawControl(QStyle::CE_Header, &header, p, &view); });
        // The first two entries are blended over white because the accent is translucent and the
        // image starts out white. The plain background is the palette's Base colour.
        const QColor expected[] = {overWhite(m_palette->accentTranslucent().darker(200)),
                                   overWhite(m_palette->accentTranslucent()), header.palette.color(QPalette::Base)};
        COMPARE_NEAR(image.pixelColor(1, 1), expected[role]);
        if (role == 2) {
            // Column 79 is the last of the 80, where the line between sections is drawn.
            COMPARE_NEAR(image.pixelColor(79, 5), overWhite(m_palette->shadow()));
            // The label is the base style's, not scaled by the section's
            // frame, also for a section away from the origin.
            QStyleOptionHeader second = header;
            // The copy now covers columns 40 to 119 and fills the right end of the 120 wide image.
            // An offset that was applied twice or left out would put the label elsewhere.
            second.rect.translate(40, 0);
            QStyleOptionHeader label = second;
            // The base style computes the label's place from the moved section, so this rect is
            // already in image coordinates.
            label.rect = m_style->baseStyle()->subElementRect(QStyle::SE_HeaderLabel, &second, &view);
            QVERIFY(label.rect.isValid());
            const QImage kit = painted(
                QSize(120, 22), [&](QPainter *p) { m_style->drawControl(QStyle::CE_Header, &second, p, &view); });
            // The reference is put together by hand: the Base background, then the base style's
            // own label with the same antialiasing hint as a style's painter needs for equal glyph
            // edges.
            const QImage expected = painted(QSize(120, 22), [&](QPainter *p) {
                p->setRenderHint(QPainter::Antialiasing);
                p->fillRect(second.rect, header.palette.color(QPalette::Base));
                m_style->baseStyle()->drawControl(QStyle::CE_HeaderLabel, &label, p, &view);
            });
            // Guards the comparison below, which two blank images would pass as well.
            QVERIFY(!isWhite(expected.copy(label.rect)));
            // A strip of 20 columns from the label's left edge is compared, without the last of
            // the 22 rows.
            QCOMPARE(kit.copy(label.rect.left(), 0, 20, 21), expected.copy(label.rect.left(), 0, 20, 21));
        }
        // The sort arrow: a V in text(1) and text(2) in the middle.
        const QRect arrow = m_style->baseStyle()->subElementRect(QStyle::SE_HeaderArrow, &header, &view);
        QVERIFY(arrow.isValid());
        // The arrow must be more than 40 grey levels darker than the background at (1, 1). A
        // relative limit serves all three backgrounds, whose brightness differs.
        QVERIFY(qGray(darkest(image.copy(arrow)).rgb()) < qGray(image.pixel(1, 1)) - 40);
    }

    void menuItemLabelAndShortcut()
    {
        QMenu menu;
        // The tab parts the label from the shortcut. The label must begin left of column 60 and
        // the shortcut end right of 150, with no ink in columns 90 to 140; text drawn in one
        // piece, or a shortcut right after the label, would fail.
        const QImage image = menuItem(itemOption(menu, QStringLiteral("Open\tCtrl+O")), &menu);
        const QVector<int> ink = inkColumns(image);
        QVERIFY(!ink.isEmpty());
        QVERIFY(ink.first() < 60);
        QVERIFY(ink.last() > 150);
        for (int x : ink)
            QVERIFY2(x < 90 || x > 140, qPrintable(QString::number(x)));
    }

    void ampersandShowsInTheBarOnly()
    {
        QMenu menu;
        // The distance from the first to the last inked column does not depend on where the text
        // starts, so texts in a menu and in a bar can be compared. An image without ink counts as
        // 0.
        const auto width = [](const QImage &image) {
            const QVector<int> ink = inkColumns(image);
            return ink.isEmpty() ? 0 : ink.last() - ink.first();
        };
        // The menu underlines the mnemonic, which may reach a pixel past the
        // letter, but shows no ampersand.
        const int menuWidth = width(menuItem(itemOption(menu, QStringLiteral("&File")), &menu));
        QVERIFY(qAbs(menuWidth - width(menuItem(itemOption(menu, QStringLiteral("File")), &menu))) <= 2);

        QMenuBar bar;
        QStyleOptionMenuItem item;
        item.initFrom(&bar);
        item.rect = QRect(0, 0, 80, 24);
        item.menuItemType = QStyleOptionMenuItem::Normal;
        const auto barItem = [&](const QString &text) {
            item.text = text;
            return painted(QSize(80, 24),
                           [&](QPainter *p) { m_style->drawControl(QStyle::CE_MenuBarItem, &item, p, &bar); });
        };
        const int barWidth = width(barItem(QStringLiteral("&File")));
        // The ampersand is drawn as a character of its own in the bar, so the text grows by more
        // than 4 pixels, both against the same word without it and against the menu.
        QVERIFY(barWidth > width(barItem(QStringLiteral("File"))) + 4);
        QVERIFY(barWidth > menuWidth + 4);
    }

    void disabledMenuBarItem()
    {
        QMenuBar bar;
        QStyleOptionMenuItem item;
        item.initFrom(&bar);
        item.rect = QRect(0, 0, 120, 40);
        item.text = QStringLiteral("IIII");
        item.menuItemType = QStyleOptionMenuItem::Normal;
        // Hovered but not enabled: the highlight must stay away.
        item.state = QStyle::State_MouseOver;
        QFont font;
        // Thick upright strokes contain fully covered pixels, so the darkest one shows the text
        // colour itself. In small type, antialiasing might leave nothing but lighter blends.
        font.setPixelSize(30);
        const QImage image = painted(QSize(120, 40), [&](QPainter *p) {
            p->setFont(font);
            m_style->drawControl(QStyle::CE_MenuBarItem, &item, p, &bar);
        });
        COMPARE_NEAR(image.pixelColor(2, 2), m_palette->qPalette().color(QPalette::Base));
        // The search leaves out the two bottom rows. The expected value is text(3) laid over Base,
        // as the item itself is painted.
        COMPARE_NEAR(darkest(image.copy(0, 0, 120, 38)),
                     layered({m_palette->qPalette().color(QPalette::Base), m_palette->text(3)}));
        // Enabling is the change that matters here, and it turns the same hover into an accent
        // background. The default font of this second painting has no effect on the corner pixel.
        item.state = QStyle::State_Enabled | QStyle::State_MouseOver;
        const QImage hovered =
            painted(QSize(120, 40), [&](QPainter *p) { m_style->drawControl(QStyle::CE_MenuBarItem, &item, p, &bar); });
        COMPARE_NEAR(hovered.pixelColor(2, 2), m_palette->accent());
    }

    void exclusiveItemShowsItsDot()
    {
        QMenu menu;
        QStyleOptionMenuItem item = itemOption(menu, QStringLiteral("Choice"));
        item.checkType = QStyleOptionMenuItem::Exclusive;
        item.checked = true;
        // With a side of 16 from (1, 4), the middle is (1 + 8, 4 + 8) = (9, 12), where the dot has
        // to be.
        const QImage checked = menuItem(item, &menu);
        // The check square is 16 high, from (1, 4).
        COMPARE_NEAR(checked.pixelColor(9, 12), m_palette->text(0));
        item.checked = false;
        // An unchecked item leaves the whole area of the square white, so not even an empty frame
        // may show.
        QVERIFY(isWhite(menuItem(item, &menu).copy(0, 0, 18, 24)));
    }

    void subMenuArrowFollowsTheDirection()
    {
        QMenu menu;
        // The text is left empty so that the ink found can come from the arrow alone.
        QStyleOptionMenuItem item = itemOption(menu, QString());
        item.menuItemType = QStyleOptionMenuItem::SubMenu;
        const QVector<int> leftToRight = inkColumns(menuItem(item, &menu), 250);
        QVERIFY(!leftToRight.isEmpty());
        // The item is 200 wide, so the arrow has to lie in its last 20 columns; mirrored, it must
        // lie in the first 20.
        QVERIFY(leftToRight.first() > 180);
        item.direction = Qt::RightToLeft;
        const QImage image = menuItem(item, &menu);
        const QVector<int> rightToLeft = inkColumns(image, 250);
        QVERIFY(!rightToLeft.isEmpty());
        QVERIFY(rightToLeft.last() < 20);
        // Pointing left: the tip is the leftmost column, at mid height.
        const int tip = rightToLeft.first();
        QVERIFY(qGray(image.pixel(tip, 12)) < 250);
        // Four rows above the middle of the 24 the tip column is still pure white, which tells a
        // point from an upright edge.
        QCOMPARE(qGray(image.pixel(tip, 8)), 255);
    }

    void listRowsOnlyInAListWidget()
    {
        QListWidget list;
        QTableView table;
        QStyleOptionViewItem item;
        item.rect = QRect(0, 0, 60, 20);
        item.state = QStyle::State_Enabled | QStyle::State_Selected;
        // The option is the same in all calls and just the widget differs, so a difference in the
        // painting comes from the kind of view.
        const auto panel = [&](QStyle *style, QWidget *widget) {
            return painted(QSize(60, 20),
                           [&](QPainter *p) { style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, p, widget); });
        };
        QColor accent = m_palette->accent();
        // Over white, 152 of 255 leaves about 60 percent of the accent.
        accent.setAlpha(152);
        COMPARE_NEAR(panel(m_style.data(), &list).pixelColor(30, 10), overWhite(accent));
        QScopedPointer<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QCOMPARE(panel(m_style.data(), &table), panel(fusion.data(), &table));
    }

    void tabOptions()
    {
        QStyleOptionTab tab;
        tab.rect = QRect(0, 0, 80, 24);
        tab.text = QStringLiteral("Tab");
        tab.state = QStyle::State_Enabled | QStyle::State_Selected;
        const auto paint = [&] {
            return painted(QSize(80, 24), [&](QPainter *p) { m_style->drawControl(QStyle::CE_TabBarTab, &tab, p); });
        };
        QVERIFY(!isWhite(paint()));
        // The selected tab painted visibly above, so a blank image now can come only from the
        // changed version number.
        tab.version = 2;
        QVERIFY(isWhite(paint()));

        QScopedPointer<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        // The drawer is built directly, as an element it does not handle has to be sent to it
        // without the style in between.
        mstyle_impl::TabBarDrawer drawer(fusion.data());
        test_support::LogCapture log;
        QImage image = canvas(QSize(10, 10));
        QPainter painter(&image);
        drawer.drawControl(QStyle::CE_PushButton, &tab, &painter, nullptr);
        // The painter has to finish with the image before its pixels are judged.
        painter.end();
        QCOMPARE(log.messages(), QStringList {QStringLiteral("Unexpected paint request of control element: "
                                                             "QStyle::CE_PushButton")});
        QCOMPARE(log.records().first().type, QtCriticalMsg);
        // The unexpected element is reported once and is not passed on to the base style, which
        // would have left a button in the image.
        QVERIFY(isWhite(image));
    }
};

TOLVAR_TEST_CLASS(ViewDrawersTest)

#include "tst_view_drawers.moc"
