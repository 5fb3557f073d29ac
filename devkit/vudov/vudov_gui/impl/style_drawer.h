#pragma once

#include "vudov_gui/dpi.h"

#include <QPalette>
#include <QSet>
#include <QStyle>

class MPalette;

namespace mstyle_impl {

// One painter of a few style elements. The style hands it the painter already
// saved with antialiasing on, and restores the painter afterwards.
class StyleDrawer {
public:
    explicit StyleDrawer(QStyle *style);
    virtual ~StyleDrawer();
    StyleDrawer(const StyleDrawer &) = delete;
    StyleDrawer &operator=(const StyleDrawer &) = delete;

    // The answers are not looked at by the style.
    virtual bool drawComplexControl(QStyle::ComplexControl control, const QStyleOptionComplex *option,
                                    QPainter *painter, const QWidget *widget);
    virtual bool drawControl(QStyle::ControlElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget);
    virtual bool drawPrimitive(QStyle::PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget);

    const QSet<int> &complexControls() const { return m_complexControls; }
    const QSet<int> &controlElements() const { return m_controlElements; }
    const QSet<int> &primitiveElements() const { return m_primitiveElements; }

protected:
    // The kit's style (the proxy over the base style), so that its rules apply.
    const QStyle *style() const;
    // The style the drawer was built with.
    QStyle *baseStyle() const { return m_style; }

    QSet<int> m_complexControls;
    QSet<int> m_controlElements;
    QSet<int> m_primitiveElements;

private:
    QStyle *m_style;
};

// The widget's Dpi, or the default one without a widget.
Dpi dpiOf(const QWidget *widget);
bool isMini(const QWidget *widget);
bool isSmall(const QWidget *widget);
bool isEnabled(const QStyleOption *option);
// Active when enabled, else Disabled.
QPalette::ColorGroup enabledGroup(const QStyleOption *option);
// The device pixel ratio of the painter's device (1 without one).
double painterRatio(const QPainter *painter);

} // namespace mstyle_impl
