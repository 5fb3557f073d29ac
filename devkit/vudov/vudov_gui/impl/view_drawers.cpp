/*
 * Paints headers, menu bars, menus, item view parts, tab bars and tab widget frames. The
 * constructors list the elements a drawer takes, and that list decides which calls the style sends
 * to it. Colours come from the widget's MPalette and the option's palette, and cases with no look
 * of their own are passed to the base style. Parts painted through style() go through the style's
 * lookup and painter save again, whereas direct calls between a drawer's own methods do not, so
 * those methods must put back whatever the caller still needs.
 */
#include "vudov_gui/impl/view_drawers.h"

#include "vudov_gui/impl/check_mark_icon.h"
#include "vudov_gui/mpalette.h"
#include "vudov_gui/svg_icon.h"

#include <QDebug>
#include <QListWidget>
#include <QPainter>
#include <QStyleOption>
#include <QWidget>

namespace mstyle_impl {

namespace {

// The clip region of a painter, put back when the scope ends.
class ClipKeeper {
public:
    // Region and on/off flag are both recorded, because an empty region alone does not tell
    // whether clipping was on. The region is in logical coordinates, so the painter's transform
    // should be the same when the scope ends.
    explicit ClipKeeper(QPainter *painter)
        : m_painter(painter)
        , m_region(painter->clipRegion())
        , m_hadClip(painter->hasClipping())
    {
    }
    ~ClipKeeper()
    {
        // Setting a region switches clipping on, so the flag has to be put back second. The other
        // way round, a painter that had no clip would be left clipped.
        m_painter->setClipRegion(m_region);
        m_painter->setClipping(m_hadClip);
    }
    ClipKeeper(const ClipKeeper &) = delete;
    ClipKeeper &operator=(const ClipKeeper &) = delete;

private:
    QPainter *m_painter;
    QRegion m_region;
    bool m_hadClip;
};

// Setting the lowest bit makes an even size one larger and leaves an odd one alone: 14 becomes 15
// and 7 stays 7. An odd size has a middle pixel, which gives an arrow a centred tip.
int oddScaled(const Dpi &dpi, int v)
{
    return dpi.scaled(v) | 1;
}

} // namespace

HeaderDrawer::HeaderDrawer(QStyle *style)
    : StyleDrawer(style)
{
    // CE_HeaderLabel is left out, so the label's text and icon are painted by the base style.
    m_controlElements << QStyle::CE_HeaderEmptyArea << QStyle::CE_Header << QStyle::CE_HeaderSection;
    m_primitiveElements << QStyle::PE_IndicatorHeaderArrow;
}

bool HeaderDrawer::drawControl(QStyle::ControlElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget)
{
    if (element == QStyle::CE_HeaderEmptyArea) {
        painter->fillRect(option->rect, option->palette.brush(option->palette.currentColorGroup(), QPalette::Base));
        return true;
    }
    const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option);
    if (!header)
        return false;
    // A vertical header (row numbers) keeps the base style's look, its
    // sections included, which the base style paints through this style.
    if (header->orientation == Qt::Vertical) {
        baseStyle()->drawControl(element, option, painter, widget);
        return true;
    }
    const MPalette *palette = MPalette::of(widget);
    if (element == QStyle::CE_Header) {
        ClipKeeper clip(painter);
        // ReplaceClip drops the clip that was in force, so the section, label and arrow are
        // bounded by this header cell alone. The keeper brings the old clip back on return.
        painter->setClipRect(option->rect, Qt::ReplaceClip);
        drawControl(QStyle::CE_HeaderSection, option, painter, widget);
        // One copy serves label and arrow in turn, with its rectangle changed before each use. The
        // original option must keep the full cell, since both sub-rectangles are computed from it.
        QStyleOptionHeader copy = *header;
        copy.rect = baseStyle()->subElementRect(QStyle::SE_HeaderLabel, option, widget);
        if (copy.rect.isValid())
            baseStyle()->drawControl(QStyle::CE_HeaderLabel, &copy, painter, widget);
        if (header->sortIndicator != QStyleOptionHeader::None) {
            copy.rect = baseStyle()->subElementRect(QStyle::SE_HeaderArrow, option, widget);
            drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &copy, painter, widget);
        }
        return true;
    }
    if (element == QStyle::CE_HeaderSection) {
        // Pressed is tested before hovered because a pressed section is usually under the mouse
        // too. darker(200) halves the brightness, and only the resting state gets frame lines.
        if (option->state & QStyle::State_Sunken) {
            painter->fillRect(option->rect, palette->accentTranslucent().darker(200));
        } else if (option->state & QStyle::State_MouseOver) {
            painter->fillRect(option->rect, palette->accentTranslucent());
        } else {
            painter->fillRect(option->rect, option->palette.color(option->palette.currentColorGroup(), QPalette::Base));
            // The header's own call comes here directly, so the viewport is
            // put back before its label is drawn.
            const QRect viewport = painter->viewport();
            painter->setViewport(option->rect);
            MPalette::drawFrameLines(palette->shadow(), 4 | 8, painter);
            painter->setViewport(viewport);
        }
        return true;
    }
    baseStyle()->drawControl(element, option, painter, widget);
    return true;
}

bool HeaderDrawer::drawPrimitive(QStyle::PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget)
{
    const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option);
    if (!header)
        return false;
    if (header->orientation == Qt::Vertical) {
        baseStyle()->drawPrimitive(element, option, painter, widget);
        return true;
    }
    if (header->sortIndicator == QStyleOptionHeader::None)
        return true;
    const MPalette *palette = MPalette::of(widget);
    const Dpi dpi = dpiOf(widget);
    // For a rectangle 20 wide starting at 0 and s = 7, half is 3 and x is 6, so the points sit at
    // 6, 9 and 12. SortUp puts the middle point 3 below the ends; otherwise it is 3 above them.
    const int s = oddScaled(dpi, 7);
    const int half = s / 2;
    const int x = option->rect.left() + (option->rect.width() - s) / 2;
    const int top = option->rect.top() + dpi.scaled(2);
    const bool up = header->sortIndicator == QStyleOptionHeader::SortUp;
    QPoint points[3];
    if (up)
        points[0] = QPoint(x, top), points[1] = QPoint(x + half, top + half), points[2] = QPoint(x + s - 1, top);
    else
        points[0] = QPoint(x, top + half), points[1] = QPoint(x + half, top), points[2] = QPoint(x + s - 1, top + half);

    // Pen and antialiasing are put back by hand, since drawControl calls this method directly and
    // no save surrounds that call alone. Antialiasing is off so that the thin lines stay sharp.
    const QPen pen = painter->pen();
    const bool antialiased = painter->testRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(QBrush(palette->text(1)), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    painter->drawPolyline(points, 3);
    // The second line runs just inside the first in another text colour: the tip moves one pixel
    // towards the ends' level and the ends move one pixel inwards. In the SortUp example the
    // points become (7, top), (9, top + 2) and (11, top).
    points[1].ry() += up ? -1 : 1;
    points[0].rx() += 1;
    points[2].rx() -= 1;
    QPen inner = painter->pen();
    inner.setColor(palette->text(2));
    painter->setPen(inner);
    painter->drawPolyline(points, 3);
    painter->setPen(pen);
    painter->setRenderHint(QPainter::Antialiasing, antialiased);
    return true;
}

MenuBarDrawer::MenuBarDrawer(QStyle *style)
    : StyleDrawer(style)
{
    m_controlElements << QStyle::CE_MenuBarEmptyArea << QStyle::CE_MenuBarItem;
}

bool MenuBarDrawer::drawControl(QStyle::ControlElement element, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget)
{
    const MPalette *palette = MPalette::of(widget);
    const QColor base = palette->qPalette().color(QPalette::Base);
    if (element == QStyle::CE_MenuBarEmptyArea) {
        painter->fillRect(option->rect, base);
        MPalette::drawFrameLines(palette->shadowLight(), 8, painter);
        return true;
    }
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (!item)
        return false;
    const bool enabled = isEnabled(option);
    // A disabled entry never counts as highlighted, even under the mouse, so it keeps the plain
    // background and the disabled text colour.
    const bool highlighted = enabled && (option->state & (QStyle::State_MouseOver | QStyle::State_Selected));
    const QColor text = highlighted ? QColor(Qt::white) : enabled ? palette->text(0) : palette->text(3);
    // This clip is not put back here; the style's restore after the call undoes it.
    painter->setClipRect(option->rect, Qt::ReplaceClip);
    painter->fillRect(option->rect, highlighted ? palette->accent() : base);
    MPalette::drawFrameLines(palette->shadowLight(), 8, painter);
    painter->setPen(text);
    // No mnemonic flag: the bar shows its text as it stands.
    painter->drawText(option->rect, Qt::AlignCenter, item->text);
    return true;
}

MenuDrawer::MenuDrawer(QStyle *style)
    : StyleDrawer(style)
{
    m_controlElements << QStyle::CE_MenuItem << QStyle::CE_MenuEmptyArea;
    m_primitiveElements << QStyle::PE_PanelMenu << QStyle::PE_FrameMenu;
}

bool MenuDrawer::drawPrimitive(QStyle::PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget)
{
    const MPalette *palette = MPalette::of(widget);
    if (element == QStyle::PE_FrameMenu) {
        MPalette::drawFrame(palette->shadowLight(), painter);
    } else if (element == QStyle::PE_PanelMenu) {
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->fillRect(option->rect, palette->qPalette().color(QPalette::Window));
    } else {
        baseStyle()->drawPrimitive(element, option, painter, widget);
    }
    return true;
}

bool MenuDrawer::drawControl(QStyle::ControlElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget)
{
    // The empty area is claimed but left unpainted, which keeps the base style from drawing there
    // and lets the menu's panel show.
    if (element == QStyle::CE_MenuEmptyArea)
        return true;
    if (element != QStyle::CE_MenuItem) {
        baseStyle()->drawControl(element, option, painter, widget);
        return true;
    }
    if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option))
        drawMenuItem(item, painter, widget);
    return true;
}

void MenuDrawer::drawMenuItem(const QStyleOptionMenuItem *item, QPainter *painter, const QWidget *widget)
{
    const MPalette *palette = MPalette::of(widget);
    const QPalette &qPalette = palette->qPalette();
    const QRect &rect = item->rect;
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        // The line is one device pixel thick, 0.5 logical units at a ratio of 2, and runs across
        // the middle of the row without antialiasing.
        const double width = 1.0 / (widget ? widget->devicePixelRatioF() : 1.0);
        painter->setPen(QPen(QBrush(palette->shadow()), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setRenderHint(QPainter::Antialiasing, false);
        const QRectF r(rect);
        painter->drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        return;
    }
    const bool isSubMenu = item->menuItemType == QStyleOptionMenuItem::SubMenu;
    // Only normal, default and submenu items are painted from here on. Other types, such as
    // scrollers and tear-off handles, leave the row untouched.
    if (item->menuItemType != QStyleOptionMenuItem::Normal && item->menuItemType != QStyleOptionMenuItem::DefaultItem
        && !isSubMenu)
        return;

    const bool enabled = isEnabled(item);
    const bool highlighted = enabled && (item->state & (QStyle::State_MouseOver | QStyle::State_Selected));
    if (highlighted)
        painter->fillRect(rect, qPalette.color(QPalette::Highlight));

    // Qt puts the shortcut after a tab in the item's text: "Save\tCtrl+S" gives the label "Save"
    // and the shortcut "Ctrl+S". The first tab splits the text, and without one there is no
    // shortcut.
    const int tab = item->text.indexOf(QLatin1Char('\t'));
    const QString label = tab < 0 ? item->text : item->text.left(tab);
    const QString shortcut = tab < 0 ? QString() : item->text.mid(tab + 1);

    const Dpi dpi = dpiOf(widget);
    const int m1 = dpi.scaled(1), m4 = dpi.scaled(4), m8 = dpi.scaled(8);
    // The check square takes its side from the inner height and is reserved even when the item has
    // neither icon nor mark, so labels line up. At a scale of 1, a row of 200 by 26 has an inner
    // area from x 1 to 198 with height 18; the square covers 1 to 18 and, after a gap of 8, the
    // text starts at 27.
    const QRect inner = rect.adjusted(m1, m4, -m1, -m4);
    const QRect check(inner.topLeft(), QSize(inner.height(), inner.height()));
    QRect textRect(QPoint(check.right() + m8 + 1, inner.top()), QPoint(inner.right(), inner.bottom()));
    QRect arrowRect;
    if (isSubMenu) {
        // The arrow is s high and a little over half as wide, and the text gives way to it. In the
        // same row s is 7 and the width 4, so the arrow covers 194 to 197 and the text area now
        // ends at 186.
        const int s = oddScaled(dpi, 7);
        const int width = s / 2 + 1;
        arrowRect = QRect(textRect.right() - 1 - width + 1, textRect.top() + (textRect.height() - s) / 2, width, s);
        textRect.setRight(arrowRect.left() - m8);
    }
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    // Label and shortcut are measured in the same area, one from the left and one from the right.
    // Nothing keeps them apart here, so the row must be wide enough for both.
    const QRect labelRect = style()->itemTextRect(item->fontMetrics, textRect, Qt::AlignLeft | flags, enabled, label);
    const QRect shortcutRect = shortcut.isEmpty() ? QRect()
                                                  : style()->itemTextRect(item->fontMetrics, textRect,
                                                                          Qt::AlignRight | flags, enabled, shortcut);

    // All rectangles so far are laid out left to right, and visualRect mirrors them inside the row
    // for right-to-left menus. In a row 200 wide, a square at 1 to 18 moves to 181 to 198.
    // Mirroring earlier would upset the sums that build one rectangle from another.
    const QRect checkVisual = QStyle::visualRect(item->direction, rect, check);
    // Icon and check mark share the square, so a checkable item shows its indicator and its icon
    // is not drawn.
    if (item->checkType == QStyleOptionMenuItem::NotCheckable) {
        if (!item->icon.isNull()) {
            const QIcon::Mode mode = !enabled ? QIcon::Disabled : highlighted ? QIcon::Selected : QIcon::Normal;
            item->icon.paint(painter, checkVisual, Qt::AlignCenter, mode, QIcon::Off);
        }
    } else {
        QStyleOptionButton button;
        // Only the part common to all style options is copied, which brings over state and
        // direction. The palette and rectangle are then replaced, because the indicator fills the
        // square and not the whole row.
        button.QStyleOption::operator=(*item);
        button.palette = qPalette;
        button.rect = checkVisual;
        if (item->checked)
            button.state |= QStyle::State_On;
        // Going through the kit's style lets the indicator be painted by whichever drawer claims
        // it, so menu marks match ordinary check boxes and radio buttons.
        style()->drawPrimitive(item->checkType == QStyleOptionMenuItem::Exclusive ? QStyle::PE_IndicatorRadioButton
                                                                                  : QStyle::PE_IndicatorCheckBox,
                               &button, painter, widget);
    }

    if (isSubMenu) {
        const QRect r = QStyle::visualRect(item->direction, rect, arrowRect);
        const double midY = r.top() + r.height() * 0.5;
        QColor color = qPalette.color(enabled ? qPalette.currentColorGroup() : QPalette::Disabled, QPalette::Text);
        if (highlighted)
            color = MPalette::compose({palette->accentTranslucent(), color});
        // The tip points the way the submenu opens in reading direction: right normally, left in a
        // right-to-left menu.
        QPolygonF triangle;
        if (item->direction == Qt::RightToLeft)
            triangle << QPointF(r.left(), midY) << QPointF(r.right(), r.top()) << QPointF(r.right(), r.bottom());
        else
            triangle << QPointF(r.right(), midY) << QPointF(r.left(), r.top()) << QPointF(r.left(), r.bottom());
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        painter->drawPolygon(triangle);
    }

    QColor textColor = qPalette.color(QPalette::Text);
    if (!enabled)
        textColor = qPalette.color(QPalette::Disabled, QPalette::Text);
    else if (highlighted)
        textColor = qPalette.color(QPalette::HighlightedText);
    painter->setPen(textColor);
    // The rectangles are already measured and placed, so the shortcut is drawn left-aligned too.
    // TextDontClip keeps a glyph that reaches past its measured box from being cut, and an
    // ampersand in the text becomes an underline.
    const int textFlags = Qt::AlignLeft | flags | Qt::TextDontClip | Qt::TextShowMnemonic;
    painter->drawText(QStyle::visualRect(item->direction, rect, labelRect), textFlags, label);
    if (!shortcut.isEmpty())
        painter->drawText(QStyle::visualRect(item->direction, rect, shortcutRect), textFlags, shortcut);
}

ViewItemDrawer::ViewItemDrawer(QStyle *style)
    : StyleDrawer(style)
{
    m_primitiveElements << QStyle::PE_IndicatorItemViewItemCheck << QStyle::PE_PanelItemViewItem;
}

bool ViewItemDrawer::drawPrimitive(QStyle::PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget)
{
    const QPalette::ColorGroup group = option->palette.currentColorGroup();
    if (element == QStyle::PE_IndicatorItemViewItemCheck) {
        // An item without State_On gets no mark and no empty box either; claiming the element
        // keeps the base style from drawing one.
        if (!(option->state & QStyle::State_On))
            return true;
        const double ratio = painterRatio(painter);
        // The mark is a square rendered in device pixels from the height: 16 at a ratio of 2 gives
        // 32 pixels. It is drawn into the whole rectangle below, so a rectangle that is not square
        // stretches it.
        const int side = qRound(option->rect.height() * ratio);
        QImage mark = checkMarkIcon().toImage(QSize(side, side));
        {
            QPainter recolour(&mark);
            // SourceIn keeps the mark's own transparency and replaces its colour, so one image
            // serves normal and selected rows. The block ends this painter before the image is
            // drawn.
            recolour.setCompositionMode(QPainter::CompositionMode_SourceIn);
            recolour.setPen(Qt::NoPen);
            recolour.setBrush(option->palette.color(
                group, option->state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
            recolour.drawRect(mark.rect());
        }
        mark.setDevicePixelRatio(ratio);
        ClipKeeper clip(painter);
        painter->setClipRect(option->rect, Qt::ReplaceClip);
        painter->drawImage(QRectF(option->rect.x(), option->rect.y(), option->rect.width(), option->rect.height()),
                           mark);
        return true;
    }
    const MPalette *palette = MPalette::of(widget);
    const bool selected = option->state & QStyle::State_Selected;
    // Only enabled rows of a QListWidget that are selected or hovered get the accent fill; other
    // views and resting rows go to the base style. Selection wins over hover, and outside the dark
    // palette its fill is eased to alpha 152 of 255, about 60 percent.
    if (qobject_cast<const QListWidget *>(widget) && isEnabled(option)
        && (selected || (option->state & QStyle::State_MouseOver))) {
        QColor color = palette->accentTranslucent();
        if (selected) {
            color = palette->accent();
            if (!palette->isDark())
                color.setAlpha(152);
        }
        painter->fillRect(option->rect, color);
        return true;
    }
    baseStyle()->drawPrimitive(element, option, painter, widget);
    return true;
}

TabBarDrawer::TabBarDrawer(QStyle *style)
    : StyleDrawer(style)
{
    m_controlElements << QStyle::CE_TabBarTab << QStyle::CE_TabBarTabLabel;
    m_primitiveElements << QStyle::PE_FrameTabBarBase;
}

bool TabBarDrawer::drawControl(QStyle::ControlElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget)
{
    if (element != QStyle::CE_TabBarTab && element != QStyle::CE_TabBarTabLabel) {
        qCritical() << "Unexpected paint request of control element:" << element;
        return false;
    }
    const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option);
    // The tab's button sizes are read below and belong to version 3 of the option, so an older
    // option is turned away before anything is painted.
    if (!tab || tab->version < 3)
        return false;
    const bool selected = option->state & QStyle::State_Selected;
    // Disabled comes before the window's active state, so a disabled tab looks the same in active
    // and inactive windows.
    const QPalette::ColorGroup group = !isEnabled(option)                       ? QPalette::Disabled
                                       : (option->state & QStyle::State_Active) ? QPalette::Active
                                                                                : QPalette::Inactive;
    if (element == QStyle::CE_TabBarTabLabel) {
        painter->setPen(option->palette.color(group, selected ? QPalette::HighlightedText : QPalette::ButtonText));
        painter->drawText(option->rect, Qt::AlignCenter, tab->text);
        return true;
    }
    const MPalette *palette = MPalette::of(widget);
    const QRect &r = option->rect;
    painter->fillRect(r, option->palette.color(group, selected ? QPalette::Highlight : QPalette::Base));
    const QRect viewport = painter->viewport();
    // The viewport is moved to the tab for the frame lines and put back at once, because the icon
    // and label that follow use the bar's own coordinates.
    painter->setViewport(r);
    MPalette::drawFrameLines(palette->shadowLight(), 4 | 8, painter);
    painter->setViewport(viewport);

    const QSize iconSize = tab->iconSize;
    // The icon needs a picture and a positive size. Otherwise it takes no space and the label
    // starts at the tab's left edge.
    const bool hasIcon = !tab->icon.isNull() && iconSize.width() > 0 && iconSize.height() > 0;
    if (hasIcon) {
        const QRect iconRect(QPoint(r.left(), r.top() + (r.height() - iconSize.height()) / 2), iconSize);
        tab->icon.paint(painter, iconRect, Qt::AlignLeft | Qt::AlignTop,
                        isEnabled(option) ? QIcon::Normal : QIcon::Disabled, QIcon::Off);
    }
    const int gap = dpiOf(widget).scaled(4);
    QStyleOptionTab copy = *tab;
    // The label gets what the icon, one gap and the right-hand button leave over. For a tab 120
    // wide with an icon of 16, a gap of 4 and a button of 14, it starts at 20 and is 86 wide;
    // without the icon it starts at 0 and is 102 wide.
    const int left = r.left() + (hasIcon ? gap + iconSize.width() : 0);
    const int width = r.width() - (hasIcon ? iconSize.width() : 0) - tab->rightButtonSize.width() - gap;
    copy.rect = QRect(left, r.top(), width, r.height());
    // The call returns to this drawer's label branch through the style, under a painter save of
    // its own. It cannot loop, since that branch only draws text.
    style()->drawControl(QStyle::CE_TabBarTabLabel, &copy, painter, widget);
    return true;
}

bool TabBarDrawer::drawPrimitive(QStyle::PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget)
{
    if (element != QStyle::PE_FrameTabBarBase)
        return false;
    // The base is painted over the whole widget and not just the option's rectangle, which is used
    // only when there is no widget.
    const QRect r = widget ? QRect(0, 0, widget->width(), widget->height()) : option->rect;
    painter->fillRect(r, option->palette.color(option->palette.currentColorGroup(), QPalette::Base));
    MPalette::drawFrameLines(MPalette::of(widget)->shadowLight(), 8, painter);
    return true;
}

TabWidgetDrawer::TabWidgetDrawer(QStyle *style)
    : StyleDrawer(style)
{
    m_primitiveElements << QStyle::PE_FrameTabWidget;
}

bool TabWidgetDrawer::drawPrimitive(QStyle::PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                    const QWidget *widget)
{
    if (element != QStyle::PE_FrameTabWidget)
        return false;
    painter->fillRect(option->rect, option->palette.color(option->palette.currentColorGroup(), QPalette::Window));
    // The frame is drawn with the viewport set to the option's rectangle. It is the last step, so
    // the viewport is left for the style's restore to put back.
    painter->setViewport(option->rect);
    MPalette::drawFrame(MPalette::of(widget)->shadowLight(), painter);
    return true;
}

} // namespace mstyle_impl
