/*
 * Answers Qt's style calls by handing painting to a table of drawers and working out sizes, slider
 * geometry, hit tests and icons itself. A draw call looks for the first drawer that claims the
 * element and runs it on a saved painter; an unclaimed element falls through to a few local cases
 * or to QProxyStyle. Slider geometry is layered: pixelMetric gives the thicknesses, subControlRect
 * turns them into rectangles, and hitTestComplexControl asks subControlRect, so a change to one
 * metric moves the clickable areas too. Drawers and style share the table built in the
 * constructor, which stays unchanged until the destructor frees it.
 */
#include "vudov_gui/impl/mstyle_impl.h"

#include "vudov_gui/color_adjustment.h"
#include "vudov_gui/glyphs.h"
#include "vudov_gui/impl/input_control_drawers.h"
#include "vudov_gui/impl/view_drawers.h"
#include "vudov_gui/mpalette.h"

#include <QPainter>
#include <QSlider>
#include <QStyleOption>
#include <QWidget>
#include <qdrawutil.h>

namespace mstyle_impl {

MStyleImpl::MStyleImpl(QStyle *baseStyle)
    : MStyle(baseStyle)
{
    // The drawers talk to the base style; the proxy has adopted it by now,
    // so its proxy() is this style.
    QStyle *base = this->baseStyle();
    // A drawer fills its element sets in its own constructor, so adding it here is all the
    // registration it needs. Order matters only where two drawers claim the same element: the
    // earlier one wins.
    m_drawers = {new ComboBoxDrawer(base),    new GroupBoxDrawer(base), new SpinBoxDrawer(base),
                 new RadioButtonDrawer(base), new LineEditDrawer(base), new PushButtonDrawer(base),
                 new CheckBoxDrawer(base),    new HeaderDrawer(base),   new MenuBarDrawer(base),
                 new MenuDrawer(base),        new SliderDrawer(base),   new ViewItemDrawer(base),
                 new FrameDrawer(base),       new TabBarDrawer(base),   new TabWidgetDrawer(base)};
}

MStyleImpl::~MStyleImpl()
{
    // The drawers are plain objects without a QObject parent, so nothing else in this class frees
    // them. This runs before the QProxyStyle part is destroyed, while the base style they point to
    // is still held.
    qDeleteAll(m_drawers);
}

void MStyleImpl::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
}

namespace {

using ElementSet = const QSet<int> &(StyleDrawer::*)() const;

// The first drawer, in the table's order, whose set holds the element.
StyleDrawer *firstDrawer(const QVector<StyleDrawer *> &drawers, ElementSet set, int element)
{
    // The set is passed as a pointer to a getter, so one loop serves complex controls, control
    // elements and primitives. The three kinds number their values separately, and an element must
    // be looked up in the set of its own kind.
    for (StyleDrawer *drawer : drawers)
        if ((drawer->*set)().contains(element))
            return drawer;
    return nullptr;
}

// A drawer paints on a saved painter with antialiasing on, and whatever it
// changes is undone afterwards.
template <typename Paint>
void paintSaved(QPainter *painter, Paint paint)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    paint();
    painter->restore();
}

} // namespace

StyleDrawer *MStyleImpl::complexControlDrawer(ComplexControl control) const
{
    return firstDrawer(m_drawers, &StyleDrawer::complexControls, control);
}

StyleDrawer *MStyleImpl::controlElementDrawer(ControlElement element) const
{
    return firstDrawer(m_drawers, &StyleDrawer::controlElements, element);
}

StyleDrawer *MStyleImpl::primitiveElementDrawer(PrimitiveElement element) const
{
    return firstDrawer(m_drawers, &StyleDrawer::primitiveElements, element);
}

void MStyleImpl::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    if (StyleDrawer *drawer = primitiveElementDrawer(element)) {
        // A claimed element never reaches the fallback below, even if the drawer paints nothing. A
        // drawer that wants the base style's look for some case has to call the base style itself.
        paintSaved(painter, [&] { drawer->drawPrimitive(element, option, painter, widget); });
        return;
    }
    switch (element) {
    case PE_PanelButtonBevel: {
        const bool sunken = option->state & (State_Sunken | State_On);
        const QBrush fill = option->palette.brush(option->palette.currentColorGroup(), QPalette::Button);
        // A line width of 0 leaves out the bevel, so the panel shows as a flat fill in the current
        // group's button brush.
        qDrawShadePanel(painter, option->rect, option->palette, sunken, 0, &fill);
        return;
    }
    case PE_IndicatorArrowDown:
    case PE_IndicatorArrowLeft:
    case PE_IndicatorArrowRight:
    case PE_IndicatorArrowUp:
        // No save is needed around this call, because drawArrow only draws an image and leaves the
        // painter's state alone.
        drawArrow(element, option, painter, widget);
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void MStyleImpl::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    if (StyleDrawer *drawer = controlElementDrawer(element)) {
        paintSaved(painter, [&] { drawer->drawControl(element, option, painter, widget); });
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void MStyleImpl::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                    const QWidget *widget) const
{
    if (StyleDrawer *drawer = complexControlDrawer(control)) {
        paintSaved(painter, [&] { drawer->drawComplexControl(control, option, painter, widget); });
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

// Paints an arrow glyph centred in the option's rectangle. Left and right swap in a right-to-left
// layout, while up and down stay as they are. The palette is asked for text level 5 when disabled,
// 0 when hovered or pressed, and 1 otherwise.
void MStyleImpl::drawArrow(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                           const QWidget *widget) const
{
    const bool rightToLeft = option->direction == Qt::RightToLeft;
    const SvgIcon *glyph = &Glyphs::arrowDown();
    if (element == PE_IndicatorArrowUp)
        glyph = &Glyphs::arrowUp();
    else if (element == PE_IndicatorArrowLeft)
        glyph = rightToLeft ? &Glyphs::arrowRight() : &Glyphs::arrowLeft();
    else if (element == PE_IndicatorArrowRight)
        glyph = rightToLeft ? &Glyphs::arrowLeft() : &Glyphs::arrowRight();

    const MPalette *palette = MPalette::of(widget);
    QColor color = palette->text(5);
    if (option->state & State_Enabled)
        color = palette->text(option->state & (State_MouseOver | State_Sunken) ? 0 : 1);

    const QRect &r = option->rect;
    // The glyph is a square on the shorter side, rendered in device pixels and then tagged with
    // the ratio so that it draws at logical size. For a 20 by 12 rectangle at ratio 2, c is 12,
    // the image is 24 pixels wide, and it is drawn 4 units from the left edge and 0 from the top.
    const int c = qMin(r.width(), r.height());
    const double ratio = painterRatio(painter);
    const int side = qRound(c * ratio);
    // An empty or inverted rectangle ends here, before an image of no size is asked for.
    if (side <= 0)
        return;
    QImage image = glyph->toImage(QSize(side, side), Qt::IgnoreAspectRatio);
    image.setDevicePixelRatio(ratio);
    ColorAdjustment(0, 0, 0, color).applyInPlace(image);
    painter->drawImage(QPointF(r.x() + (r.width() - c) * 0.5, r.y() + (r.height() - c) * 0.5), image);
}

// With tick marks the handle is a narrow bar, 9 units long or 7 when mini. Without them its length
// equals its thickness, which makes it square.
int MStyleImpl::sliderHandleLength(const QStyleOptionSlider *option, const QWidget *widget) const
{
    if (option->tickPosition != QSlider::NoTicks)
        return dpiOf(widget).scaled(isMini(widget) ? 7 : 9);
    return pixelMetric(PM_SliderControlThickness, option, widget);
}

QStyle::SubControl MStyleImpl::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                                     const QPoint &pos, const QWidget *widget) const
{
    if (control != CC_Slider)
        return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
    // The order decides the answer because the areas overlap. The handle lies across the groove,
    // and the tick mark band spans the slider's whole length and takes in the groove as well, so
    // testing the band earlier would hide the other two.
    for (const SubControl sub : {SC_SliderHandle, SC_SliderGroove, SC_SliderTickmarks})
        if (subControlRect(control, option, sub, widget).contains(pos))
            return sub;
    return SC_None;
}

QRect MStyleImpl::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                                 const QWidget *widget) const
{
    if (control != CC_Slider)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (!slider)
        return QRect();
    const bool horizontal = slider->orientation == Qt::Horizontal;
    const QRect &r = slider->rect;
    const int x = r.x(), y = r.y(), w = r.width(), h = r.height();
    switch (subControl) {
    case SC_SliderGroove: {
        // The groove runs the full length and is centred across it: in a horizontal slider 30 high
        // with a groove of 4, it starts 13 below the top.
        const int t = pixelMetric(PM_SliderThickness, option, widget);
        return horizontal ? QRect(x, y + (h - t) / 2, w, t) : QRect(x + (w - t) / 2, y, t, h);
    }
    case SC_SliderHandle: {
        const int thickness = pixelMetric(PM_SliderControlThickness, option, widget);
        const int length = sliderHandleLength(slider, widget);
        // The handle's start can travel over the length minus the handle itself, so at the maximum
        // its far end meets the slider's edge. With a width of 200 and a handle of 20 the span is
        // 180; value 50 in a range of 0 to 100 puts the handle at 90, and value 100 puts it at
        // 180. upsideDown counts from the other end.
        const int span = (horizontal ? w : h) - length;
        const int p =
            sliderPositionFromValue(slider->minimum, slider->maximum, slider->sliderValue, span, slider->upsideDown);
        return horizontal ? QRect(x + p, y + (h - thickness) / 2, length, thickness)
                          : QRect(x + (w - thickness) / 2, y + p, thickness, length);
    }
    case SC_SliderTickmarks: {
        const int thickness = pixelMetric(PM_SliderControlThickness, option, widget);
        if (horizontal) {
            // The band is as thick as the handle, give or take the integer division: for a height
            // of 30 and a thickness of 21, d is 4 and the band is 22 high. If the slider is
            // thinner than the handle, d is negative and the band grows past the rectangle.
            const int d = (h - thickness) / 2;
            return r.adjusted(0, d, 0, -d);
        }
        const int d = (w - thickness) / 2;
        return r.adjusted(d, 0, -d, 0);
    }
    default:
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    }
}

QRect MStyleImpl::subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const
{
    // Places a tab's right-hand button 5 scaled units in from the edge and centred vertically.
    // QRect::right() is the last pixel inside, hence the + 1: for a tab from 0 to 99 with an inset
    // of 5 and a button 16 wide, the button covers 79 to 94.
    if (element == SE_TabBarTabRightButton && option && option->version >= 3) {
        if (const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option)) {
            const QSize size = tab->rightButtonSize;
            const QRect &r = tab->rect;
            const int right = r.right() - dpiOf(widget).scaled(5);
            return QRect(right - size.width() + 1, r.y() + (r.height() - size.height()) / 2, size.width(),
                         size.height());
        }
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

int MStyleImpl::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    const Dpi dpi = dpiOf(widget);
    switch (metric) {
    case PM_SliderThickness:
        return dpi.scaled(isMini(widget) ? 3 : 4);
    case PM_SliderControlThickness:
        // Mini is tested before small, so a widget with both attributes counts as mini.
        return dpi.scaled(isMini(widget) ? 14 : isSmall(widget) ? 17 : 21);
    case PM_SliderLength:
        return dpi.scaled(32);
    case PM_SliderTickmarkOffset:
        return 0;
    case PM_SliderSpaceAvailable: {
        const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (!slider)
            return dpi.scaled(4);
        // The sum is done in unscaled units and scaled once at the end. The 7 and 9 are unscaled
        // already, while the thickness metric comes back scaled and has to be converted first. If
        // scaling doubles, a slider 400 wide without ticks gives 200 - 21 = 179, returned as 358.
        int handleLength = 0;
        if (slider->tickPosition != QSlider::NoTicks) {
            handleLength = isMini(widget) ? 7 : 9;
        } else {
            handleLength = pixelMetric(PM_SliderControlThickness, option, widget);
            if (widget)
                handleLength = dpi.unscaled(handleLength);
        }
        const int space = dpi.unscaled(slider->rect.width()) - handleLength;
        if (space == -1)
            return QProxyStyle::pixelMetric(metric, option, widget);
        return dpi.scaled(space);
    }
    case PM_SubMenuOverlap:
        return dpi.scaled(2);
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize MStyleImpl::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                   const QWidget *widget) const
{
    if (type == CT_MenuItem) {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        // The base style's size is kept and rows that carry text get 2 scaled units more above and
        // below, so a height of 22 becomes 26 at a scale of 1. Separators and other item types
        // keep the base height.
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (item
            && (item->menuItemType == QStyleOptionMenuItem::Normal
                || item->menuItemType == QStyleOptionMenuItem::DefaultItem
                || item->menuItemType == QStyleOptionMenuItem::SubMenu))
            result.rheight() += 2 * dpiOf(widget).scaled(2);
        return result;
    }
    if (type == CT_Slider && qobject_cast<const QSlider *>(widget)) {
        // The slider is made at least as large as the handle's thickness in both directions, since
        // one test then covers both orientations. expandedTo never shrinks the size passed in.
        const int thickness = pixelMetric(PM_SliderControlThickness, option, widget);
        return size.expandedTo(QSize(thickness, thickness));
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int MStyleImpl::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                          QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_Table_GridLineColor:
        if (const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option)) {
            if (item->version >= 4) {
                // The widget named in the option comes before the argument, so the colour follows
                // the view being painted. The colour travels as an int that holds its RGBA value.
                const QWidget *owner = item->widget ? item->widget : widget;
                return int(MPalette::of(owner)->shadow().rgba());
            }
        }
        break;
    case SH_Slider_AbsoluteSetButtons:
        // A left click moves the handle straight to the clicked place, and a middle click moves it
        // by a page.
        return Qt::LeftButton;
    case SH_Slider_PageSetButtons:
        return Qt::MiddleButton;
    default:
        break;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

// Lays the recoloured glyph over a background and adds the result to the icon for one mode and the
// given states. The pixmap is built once, so listing several states costs no extra painting.
void MStyleImpl::addIconPixmap(QIcon &icon, const QImage &image, const QColor &foreground, const QColor &background,
                               QIcon::Mode mode, std::initializer_list<QIcon::State> states)
{
    QImage tinted = ColorAdjustment(0, 0, 0, foreground).apply(image);
    // Both images are treated as having ratio 1 while they are combined, so pixels map one to one.
    // A 64 pixel glyph left at ratio 2 would be drawn 32 wide and fill a quarter of the pixmap.
    // The real ratio is put back once the painter's block has ended.
    tinted.setDevicePixelRatio(1.0);
    QImage pixmap(image.size(), QImage::Format_ARGB32_Premultiplied);
    pixmap.fill(background);
    {
        QPainter painter(&pixmap);
        painter.drawImage(QPoint(0, 0), tinted);
    }
    pixmap.setDevicePixelRatio(image.devicePixelRatio());
    const QPixmap result = QPixmap::fromImage(pixmap);
    for (const QIcon::State state : states)
        icon.addPixmap(result, mode, state);
}

QIcon MStyleImpl::standardIcon(StandardPixmap standardIcon, const QStyleOption *option, const QWidget *widget) const
{
    const SvgIcon *glyph = nullptr;
    if (standardIcon == SP_ArrowLeft)
        glyph = &Glyphs::arrowLeft();
    else if (standardIcon == SP_ArrowRight)
        glyph = &Glyphs::arrowRight();
    else if (standardIcon == SP_LineEditClearButton)
        glyph = &Glyphs::windowClose();
    // Only three pixmaps have a glyph here. The others, and a glyph that renders to a null image,
    // take the base style's icon.
    if (!glyph)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    const QImage image = glyph->toImage(QSizeF(32, 32), dpiOf(widget), Qt::IgnoreAspectRatio);
    if (image.isNull())
        return QProxyStyle::standardIcon(standardIcon, option, widget);

    const MPalette *palette = MPalette::of(widget);
    QIcon icon;
    // Off states have a transparent background, and On states in Normal and Active put the accent
    // colour on a filled square. Disabled looks the same for both, so one pixmap covers Off and
    // On.
    addIconPixmap(icon, image, palette->text(1), Qt::transparent, QIcon::Normal, {QIcon::Off});
    addIconPixmap(icon, image, palette->accent(), palette->text(5), QIcon::Normal, {QIcon::On});
    addIconPixmap(icon, image, palette->text(0), Qt::transparent, QIcon::Active, {QIcon::Off});
    addIconPixmap(icon, image, palette->accent(), palette->text(5), QIcon::Active, {QIcon::On});
    addIconPixmap(icon, image, palette->text(5), Qt::transparent, QIcon::Disabled, {QIcon::Off, QIcon::On});
    return icon;
}

} // namespace mstyle_impl
