/*
 * Declares the drawers as StyleDrawer subclasses that override only the draw methods for the kinds
 * of element they register: primitive, control or complex control. Larger controls request their
 * parts from the style again, so one class may paint a control and also the primitives it is built
 * from.
 */
#pragma once

#include "vudov_gui/impl/style_drawer.h"

// The drawers of input controls: frames, combo boxes, group boxes, spin
// boxes, radio buttons, check boxes, line edits, push buttons and sliders.
namespace mstyle_impl {

// The combo box, group box, spin box, check box and line edit drawers all request PE_Frame, so a
// change here affects each of them.
class FrameDrawer : public StyleDrawer {
public:
    explicit FrameDrawer(QStyle *style);
    bool drawPrimitive(QStyle::PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) override;
};

// Covers background, frame and arrow; the current text is not painted here.
class ComboBoxDrawer : public StyleDrawer {
public:
    explicit ComboBoxDrawer(QStyle *style);
    bool drawComplexControl(QStyle::ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) override;
};

// The base style lays out and paints the box with a substituted text colour; this class supplies
// the frame.
class GroupBoxDrawer : public StyleDrawer {
public:
    explicit GroupBoxDrawer(QStyle *style);
    bool drawComplexControl(QStyle::ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) override;
    bool drawPrimitive(QStyle::PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) override;
};

// Handles both the whole control and its arrow buttons, which it requests one by one with their
// own rectangles.
class SpinBoxDrawer : public StyleDrawer {
public:
    explicit SpinBoxDrawer(QStyle *style);
    bool drawComplexControl(QStyle::ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) override;
    bool drawPrimitive(QStyle::PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) override;
};

// The label and indicator of radio buttons and check boxes share one layout.
class ButtonLabelDrawer : public StyleDrawer {
public:
    // Registers element and indicator, but not label.
    ButtonLabelDrawer(QStyle *style, QStyle::ControlElement element, QStyle::PrimitiveElement indicator,
                      QStyle::ControlElement label);
    bool drawControl(QStyle::ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) override;

private:
    // Requested first, with a square rectangle; the subclass paints it.
    QStyle::PrimitiveElement m_indicator;
    // Requested second, with the remaining width and an adjusted palette.
    QStyle::ControlElement m_label;
};

// Adds the round indicator to the inherited layout.
class RadioButtonDrawer : public ButtonLabelDrawer {
public:
    explicit RadioButtonDrawer(QStyle *style);
    bool drawPrimitive(QStyle::PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) override;
};

// Adds the square indicator, whose mark comes from checkMarkIcon().
class CheckBoxDrawer : public ButtonLabelDrawer {
public:
    explicit CheckBoxDrawer(QStyle *style);
    bool drawPrimitive(QStyle::PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) override;
};

// A panel request leads to a frame request, and both end up here.
class LineEditDrawer : public StyleDrawer {
public:
    explicit LineEditDrawer(QStyle *style);
    bool drawPrimitive(QStyle::PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) override;
};

class PushButtonDrawer : public StyleDrawer {
public:
    explicit PushButtonDrawer(QStyle *style);
    bool drawControl(QStyle::ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) override;
};

// Paints track, ticks and handle in a single call, asking the style only for their rectangles.
class SliderDrawer : public StyleDrawer {
public:
    explicit SliderDrawer(QStyle *style);
    bool drawComplexControl(QStyle::ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) override;
};

} // namespace mstyle_impl
