/*
 * Splits the painting of six widget families into StyleDrawer subclasses. Each is built around a
 * QStyle and overrides the hook for control elements, the one for primitive elements, or both.
 * Both hooks receive Qt's usual element, option, painter and widget, and report back through a
 * bool. The classes declare no data members of their own, so what a drawer paints has to come from
 * those arguments and from its base.
 */
#pragma once

#include "vudov_gui/impl/style_drawer.h"

// Only a pointer to it is used below, so this declaration spares includers the Qt header.
class QStyleOptionMenuItem;

// The drawers of header views, menu bars, menus, item views, tab bars and
// tab widgets.
namespace mstyle_impl {

class HeaderDrawer : public StyleDrawer {
public:
    explicit HeaderDrawer(QStyle *style);
    bool drawControl(QStyle::ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) override;
    bool drawPrimitive(QStyle::PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) override;
};

class MenuBarDrawer : public StyleDrawer {
public:
    explicit MenuBarDrawer(QStyle *style);
    bool drawControl(QStyle::ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) override;
};

class MenuDrawer : public StyleDrawer {
public:
    explicit MenuDrawer(QStyle *style);
    bool drawControl(QStyle::ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) override;
    bool drawPrimitive(QStyle::PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) override;

private:
    // Takes the menu item type rather than QStyleOption, so the option must be cast before the
    // call.
    void drawMenuItem(const QStyleOptionMenuItem *item, QPainter *painter, const QWidget *widget);
};

// Primitives only: control elements keep whatever handling StyleDrawer gives them, as in
// TabWidgetDrawer.
class ViewItemDrawer : public StyleDrawer {
public:
    explicit ViewItemDrawer(QStyle *style);
    bool drawPrimitive(QStyle::PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) override;
};

class TabBarDrawer : public StyleDrawer {
public:
    explicit TabBarDrawer(QStyle *style);
    bool drawControl(QStyle::ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) override;
    bool drawPrimitive(QStyle::PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) override;
};

class TabWidgetDrawer : public StyleDrawer {
public:
    explicit TabWidgetDrawer(QStyle *style);
    bool drawPrimitive(QStyle::PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) override;
};

} // namespace mstyle_impl
