/*
 * Supplies the base for element drawers, whose draw methods do nothing until a subclass overrides
 * them, and small helpers that read scale, size class and state from a widget, option or painter.
 * The widget helpers accept null, while those taking an option or painter need a real one.
 */
#include "vudov_gui/impl/style_drawer.h"

#include <QPainter>
#include <QStyleOption>
#include <QWidget>

namespace mstyle_impl {

StyleDrawer::StyleDrawer(QStyle *style)
    : m_style(style)
{
}

StyleDrawer::~StyleDrawer() = default;

bool StyleDrawer::drawComplexControl(QStyle::ComplexControl, const QStyleOptionComplex *, QPainter *, const QWidget *)
{
    return false;
}

bool StyleDrawer::drawControl(QStyle::ControlElement, const QStyleOption *, QPainter *, const QWidget *)
{
    return false;
}

bool StyleDrawer::drawPrimitive(QStyle::PrimitiveElement, const QStyleOption *, QPainter *, const QWidget *)
{
    return false;
}

const QStyle *StyleDrawer::style() const
{
    // Calls made through this style go back through the drawer lookup. A drawer that asks it for
    // the very element it is painting would call itself without end.
    return m_style->proxy();
}

Dpi dpiOf(const QWidget *widget)
{
    return widget ? Dpi(widget) : Dpi();
}

bool isMini(const QWidget *widget)
{
    return widget && widget->testAttribute(Qt::WA_MacMiniSize);
}

bool isSmall(const QWidget *widget)
{
    return widget && widget->testAttribute(Qt::WA_MacSmallSize);
}

bool isEnabled(const QStyleOption *option)
{
    return option->state & QStyle::State_Enabled;
}

QPalette::ColorGroup enabledGroup(const QStyleOption *option)
{
    return isEnabled(option) ? QPalette::Active : QPalette::Disabled;
}

double painterRatio(const QPainter *painter)
{
    const QPaintDevice *device = painter->device();
    return device ? device->devicePixelRatioF() : 1.0;
}

} // namespace mstyle_impl
