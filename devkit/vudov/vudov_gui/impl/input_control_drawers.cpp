/*
 * Paints the input controls of a style on top of a base style. Drawers register the elements they
 * take over in their constructors, and their draw methods return true when the element is dealt
 * with or false when the option is not of the type they need. Composite controls paint their own
 * background and then request parts such as frames, indicators and labels through style(), so
 * another drawer can supply them. Part geometry comes mainly from baseStyle(), colours mainly from
 * MPalette::of(widget). A PE_Frame request is positioned through the painter's viewport, so
 * several methods set that first.
 */
#include "vudov_gui/impl/input_control_drawers.h"

#include "vudov_gui/color_adjustment.h"
#include "vudov_gui/impl/check_mark_icon.h"
#include "vudov_gui/mpalette.h"
#include "vudov_gui/svg_icon.h"

#include <QCursor>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QStyleOption>
#include <QWidget>

namespace mstyle_impl {

namespace {

// The rectangle shrunk to a centred box: half of each difference (rounded
// down) comes off both sides.
QRect centredBox(const QRect &rect, const QSize &box)
{
    // An odd difference leaves the result one pixel larger than the box: a width of 17 with a box
    // of 8 gives dx 4 and a result 9 wide. A rectangle smaller than the box grows instead, because
    // the differences turn negative.
    const int dx = (rect.width() - box.width()) / 2;
    const int dy = (rect.height() - box.height()) / 2;
    return rect.adjusted(dx, dy, -dx, -dy);
}

// Leaves the painter without a pen and with color as its brush. With no pen, the outline adds
// nothing to the area spanned by the three points.
void fillTriangle(QPainter *painter, const QPoint &a, const QPoint &b, const QPoint &c, const QColor &color)
{
    const QPoint points[3] = {a, b, c};
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawPolygon(points, 3);
}

// Reads Base from the MPalette of the widget, not from option->palette; the option only selects
// the colour group.
QColor baseColor(const MPalette *palette, const QStyleOption *option)
{
    return palette->qPalette().color(enabledGroup(option), QPalette::Base);
}

} // namespace

FrameDrawer::FrameDrawer(QStyle *style)
    : StyleDrawer(style)
{
    m_primitiveElements << QStyle::PE_Frame;
}

bool FrameDrawer::drawPrimitive(QStyle::PrimitiveElement, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget)
{
    const MPalette *palette = MPalette::of(widget);
    // A read-only field can hold the focus but keeps the plain frame line, since it takes no
    // typing.
    const bool focused = (option->state & QStyle::State_HasFocus) && !(option->state & QStyle::State_ReadOnly);
    // drawFrame receives no rectangle and option->rect is not passed on, so a caller that wants
    // the frame on part of its widget narrows the viewport beforehand.
    MPalette::drawFrame(focused ? palette->accentTranslucent() : palette->frameLine(), painter);
    return true;
}

ComboBoxDrawer::ComboBoxDrawer(QStyle *style)
    : StyleDrawer(style)
{
    m_complexControls << QStyle::CC_ComboBox;
}

bool ComboBoxDrawer::drawComplexControl(QStyle::ComplexControl control, const QStyleOptionComplex *option,
                                        QPainter *painter, const QWidget *widget)
{
    // The cast only checks the type; the drawing below needs nothing beyond the general complex
    // option.
    if (!qstyleoption_cast<const QStyleOptionComboBox *>(option))
        return false;
    const MPalette *palette = MPalette::of(widget);
    const bool hovered = (option->state & QStyle::State_MouseOver) && isEnabled(option);
    painter->fillRect(option->rect, hovered ? palette->accentTranslucent() : baseColor(palette, option));
    // Comes after the background fill, which would otherwise paint over the frame.
    style()->drawPrimitive(QStyle::PE_Frame, option, painter, widget);

    // The base style decides where the arrow area is; the triangle takes a centred box of 8 × 8
    // design pixels within it.
    const QRect arrow = centredBox(baseStyle()->subControlRect(control, option, QStyle::SC_ComboBoxArrow, widget),
                                   dpiOf(widget).scaled(QSize(8, 8)));
    // Points down, with the tip halfway along the bottom edge. QRect::right() is inclusive, hence
    // the + 1: left 10 and right 17 put the tip at 10 + 8 / 2 = 14.
    fillTriangle(painter, QPoint(arrow.left() + (arrow.right() - arrow.left() + 1) / 2, arrow.bottom()),
                 arrow.topLeft(), arrow.topRight(), palette->text(2));
    return true;
}

GroupBoxDrawer::GroupBoxDrawer(QStyle *style)
    : StyleDrawer(style)
{
    m_complexControls << QStyle::CC_GroupBox;
    m_primitiveElements << QStyle::PE_FrameGroupBox;
}

bool GroupBoxDrawer::drawComplexControl(QStyle::ComplexControl control, const QStyleOptionComplex *option,
                                        QPainter *painter, const QWidget *widget)
{
    const auto *groupBox = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    if (!groupBox)
        return false;
    // The option is const and belongs to the caller, so the text colour is changed in a copy.
    QStyleOptionGroupBox copy = *groupBox;
    copy.textColor = MPalette::of(widget)->qPalette().color(enabledGroup(option), QPalette::Text);
    baseStyle()->drawComplexControl(control, &copy, painter, widget);
    return true;
}

bool GroupBoxDrawer::drawPrimitive(QStyle::PrimitiveElement, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget)
{
    painter->setViewport(option->rect);
    style()->drawPrimitive(QStyle::PE_Frame, option, painter, widget);
    return true;
}

SpinBoxDrawer::SpinBoxDrawer(QStyle *style)
    : StyleDrawer(style)
{
    m_complexControls << QStyle::CC_SpinBox;
    m_primitiveElements << QStyle::PE_IndicatorSpinUp << QStyle::PE_IndicatorSpinDown;
}

bool SpinBoxDrawer::drawComplexControl(QStyle::ComplexControl control, const QStyleOptionComplex *option,
                                       QPainter *painter, const QWidget *widget)
{
    const auto *spinBox = qstyleoption_cast<const QStyleOptionSpinBox *>(option);
    if (!spinBox)
        return false;
    const MPalette *palette = MPalette::of(widget);
    QStyleOptionSpinBox copy = *spinBox;
    painter->setPen(Qt::NoPen);
    painter->fillRect(option->rect, baseColor(palette, option));
    // Without a frame, the background fill above is all that marks out the field.
    if (spinBox->frame) {
        painter->save();
        // The viewport moves the frame to the base style's frame rectangle. It has to be restored
        // before the buttons, whose rectangles are in the coordinates of the whole control.
        painter->setViewport(baseStyle()->subControlRect(control, option, QStyle::SC_SpinBoxFrame, widget));
        style()->drawPrimitive(QStyle::PE_Frame, option, painter, widget);
        painter->restore();
    }
    const bool arrows = spinBox->buttonSymbols == QAbstractSpinBox::UpDownArrows;
    // With NoButtons the control is complete once background and frame are painted.
    if (!arrows && spinBox->buttonSymbols != QAbstractSpinBox::PlusMinus)
        return true;
    const QRect up = baseStyle()->subControlRect(control, option, QStyle::SC_SpinBoxUp, widget);
    const QRect down = baseStyle()->subControlRect(control, option, QStyle::SC_SpinBoxDown, widget);
    // The copy carries one button's rectangle at a time, because drawPrimitive below fills
    // option->rect and tests the cursor against it. With the full rectangle both buttons would
    // light up together.
    copy.rect = up;
    // Only the arrow elements are registered by this drawer; plus and minus are left to whatever
    // else handles them in the style.
    style()->drawPrimitive(arrows ? QStyle::PE_IndicatorSpinUp : QStyle::PE_IndicatorSpinPlus, &copy, painter, widget);
    copy.rect = down;
    style()->drawPrimitive(arrows ? QStyle::PE_IndicatorSpinDown : QStyle::PE_IndicatorSpinMinus, &copy, painter,
                           widget);
    // Drawn last, since the button backgrounds would cover the lines. The viewport starts at the
    // left edge of the up button and spans the full height of the control.
    painter->save();
    painter->setViewport(QRect(QPoint(up.left(), option->rect.top()), option->rect.bottomRight()));
    MPalette::drawFrameLines(palette->frameLine(), 2, painter);
    painter->restore();
    return true;
}

bool SpinBoxDrawer::drawPrimitive(QStyle::PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                  const QWidget *widget)
{
    const MPalette *palette = MPalette::of(widget);
    // The cursor decides, not the state: the button lights up under the
    // mouse even while the spin box is disabled.
    const bool hot = widget && option->rect.contains(widget->mapFromGlobal(QCursor::pos()));
    // Without a widget there is no way to map the cursor, so hot stays false and the button gets
    // the base colour.
    painter->fillRect(option->rect, hot ? palette->accentTranslucent() : baseColor(palette, option));
    const QRect box = centredBox(option->rect, dpiOf(widget).scaled(QSize(7, 4)));
    // For a box from left 3 to right 9, seven pixels wide, this gives 3 + 7 / 2 = 6, the exact
    // middle column.
    const int mid = box.left() + (box.right() - box.left() + 1) / 2;
    if (element == QStyle::PE_IndicatorSpinUp)
        fillTriangle(painter, QPoint(mid, box.top()), box.bottomLeft(), box.bottomRight(), palette->text(1));
    else
        fillTriangle(painter, QPoint(mid, box.bottom()), box.topLeft(), box.topRight(), palette->text(1));
    return true;
}

ButtonLabelDrawer::ButtonLabelDrawer(QStyle *style, QStyle::ControlElement element, QStyle::PrimitiveElement indicator,
                                     QStyle::ControlElement label)
    : StyleDrawer(style)
    , m_indicator(indicator)
    , m_label(label)
{
    // The label element is not registered: it is requested in drawControl but painted elsewhere.
    // The indicator comes back to the subclass's drawPrimitive.
    m_controlElements << element;
    m_primitiveElements << indicator;
}

bool ButtonLabelDrawer::drawControl(QStyle::ControlElement, const QStyleOption *option, QPainter *painter,
                                    const QWidget *widget)
{
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (!button)
        return false;
    const Dpi dpi = dpiOf(widget);
    // Refers to the caller's option, so the changes to copy.rect below do not shift the layout.
    const QRect &r = button->rect;
    QStyleOptionButton copy = *button;
    const QSize box = dpi.scaled(QSize(14, 14));
    // The indicator sits at the left edge, centred vertically: at scale 1 a row 20 high puts the
    // 14 pixel box 3 pixels below the top.
    copy.rect = QRect(QPoint(r.left(), r.y() + (r.height() - box.height()) / 2), box);
    style()->drawPrimitive(m_indicator, &copy, painter, widget);

    // The label gets what remains to the right of the box and a gap of 4, so at scale 1 it starts
    // 18 pixels from the left.
    copy.rect = QRect(QPoint(r.left() + dpi.scaled(4) + box.width(), r.top()), r.bottomRight());
    copy.palette = MPalette::of(widget)->qPalette();
    // Copies the disabled text colour into every colour group, so the label looks disabled
    // whichever group its painting code reads.
    if (!isEnabled(option))
        copy.palette.setBrush(QPalette::All, QPalette::WindowText,
                              copy.palette.color(QPalette::Disabled, QPalette::WindowText));
    style()->drawControl(m_label, &copy, painter, widget);
    return true;
}

RadioButtonDrawer::RadioButtonDrawer(QStyle *style)
    : ButtonLabelDrawer(style, QStyle::CE_RadioButton, QStyle::PE_IndicatorRadioButton, QStyle::CE_RadioButtonLabel)
{
}

bool RadioButtonDrawer::drawPrimitive(QStyle::PrimitiveElement, const QStyleOption *option, QPainter *painter,
                                      const QWidget *widget)
{
    const MPalette *palette = MPalette::of(widget);
    // One device pixel in painter units, for example 0.5 at a ratio of 2. Shrinking the circle by
    // h on each side keeps its outline, also h wide, inside option->rect.
    const double h = 1.0 / painterRatio(painter);
    QRectF r = QRectF(option->rect).adjusted(h, h, -h, -h);
    // In a menu only the dot shows: the item's row is its background.
    if (!qobject_cast<const QMenu *>(widget)) {
        painter->setPen(QPen(palette->frameLine(), h));
        painter->setBrush(palette->shade(0));
        painter->drawEllipse(r);
        // The hover colour is translucent and goes over the finished circle, so the shade and
        // outline still show through.
        if (option->state & QStyle::State_MouseOver) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(palette->accentTranslucent());
            painter->drawEllipse(r);
        }
    }
    if (option->state & QStyle::State_On) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(isEnabled(option) ? palette->text(0) : palette->text(2));
        // A quarter off each side leaves a dot of half the diameter. At ratio 1 a 14 pixel
        // indicator gives a circle of 12, dx 3 and a dot of 6.
        const double dx = r.width() / 4, dy = r.height() / 4;
        painter->drawEllipse(r.adjusted(dx, dy, -dx, -dy));
    }
    return true;
}

CheckBoxDrawer::CheckBoxDrawer(QStyle *style)
    : ButtonLabelDrawer(style, QStyle::CE_CheckBox, QStyle::PE_IndicatorCheckBox, QStyle::CE_CheckBoxLabel)
{
}

bool CheckBoxDrawer::drawPrimitive(QStyle::PrimitiveElement, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget)
{
    const MPalette *palette = MPalette::of(widget);
    const QRect &r = option->rect;
    const bool enabled = isEnabled(option);
    // As with the radio button, a menu item supplies its own background, so only the mark is
    // painted there.
    if (!qobject_cast<const QMenu *>(widget)) {
        const bool hovered = enabled && (option->state & QStyle::State_MouseOver);
        painter->fillRect(r, hovered ? palette->accentTranslucent() : baseColor(palette, option));
        // The viewport is needed for the frame only. Left in place, it would displace the mark,
        // which is positioned at r.topLeft() in the original coordinates.
        painter->save();
        painter->setViewport(r);
        style()->drawPrimitive(QStyle::PE_Frame, option, painter, widget);
        painter->restore();
    }
    // A partly checked box (State_NoChange) shows no mark.
    if (option->state & QStyle::State_On) {
        // Renders the mark at device resolution so that it stays sharp: 14 pixels at a ratio of
        // 1.5 give an image of 21. Setting the ratio on the image makes it cover 14 again when
        // drawn.
        const double ratio = widget ? widget->devicePixelRatioF() : 1.0;
        QImage mark = checkMarkIcon().toImage(QSize(qRound(r.width() * ratio), qRound(r.height() * ratio)));
        mark.setDevicePixelRatio(ratio);
        // Recolours this image only; the icon it was rendered from is shared by all check boxes.
        ColorAdjustment(0, 0, 0, enabled ? palette->text(0) : palette->text(2)).applyInPlace(mark);
        painter->drawImage(r.topLeft(), mark);
    }
    return true;
}

LineEditDrawer::LineEditDrawer(QStyle *style)
    : StyleDrawer(style)
{
    m_primitiveElements << QStyle::PE_PanelLineEdit << QStyle::PE_FrameLineEdit;
}

bool LineEditDrawer::drawPrimitive(QStyle::PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget)
{
    // The panel is the background plus a frame. The frame is requested as PE_FrameLineEdit, which
    // this drawer also registers, so it arrives in the second half of this method.
    if (element == QStyle::PE_PanelLineEdit) {
        // Unlike baseColor(), this reads the widget's own palette, so a Base colour set on a
        // single line edit takes effect.
        const QPalette &palette = widget ? widget->palette() : option->palette;
        painter->fillRect(option->rect, palette.color(enabledGroup(option), QPalette::Base));
        style()->drawPrimitive(QStyle::PE_FrameLineEdit, option, painter, widget);
        return true;
    }
    const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
    // QLineEdit reports a line width of 0 when its frame is switched off. Nothing is drawn then,
    // yet the element still counts as handled.
    if (frame && frame->version >= 3 && frame->lineWidth > 0)
        style()->drawPrimitive(QStyle::PE_Frame, option, painter, widget);
    return true;
}

PushButtonDrawer::PushButtonDrawer(QStyle *style)
    : StyleDrawer(style)
{
    m_controlElements << QStyle::CE_PushButton;
}

bool PushButtonDrawer::drawControl(QStyle::ControlElement element, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget)
{
    // Forwarding to the base style and returning true keeps the painting of push buttons entirely
    // with the base style.
    baseStyle()->drawControl(element, option, painter, widget);
    return true;
}

SliderDrawer::SliderDrawer(QStyle *style)
    : StyleDrawer(style)
{
    m_complexControls << QStyle::CC_Slider;
}

bool SliderDrawer::drawComplexControl(QStyle::ComplexControl control, const QStyleOptionComplex *option,
                                      QPainter *painter, const QWidget *widget)
{
    const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (!slider)
        return false;
    const MPalette *palette = MPalette::of(widget);
    const Dpi dpi = dpiOf(widget);
    const bool horizontal = slider->orientation == Qt::Horizontal;
    const bool enabled = isEnabled(option);
    const bool dark = palette->isDark();
    // Both rectangles are asked of style(), not baseStyle(), so the painting follows any slider
    // geometry the style itself defines.
    const QRect groove = style()->subControlRect(control, option, QStyle::SC_SliderGroove, widget);
    const QRect handle = style()->subControlRect(control, option, QStyle::SC_SliderHandle, widget);
    const int handleLength = horizontal ? handle.width() : handle.height();
    // The distance the handle can travel: a groove of 200 with a handle of 16 leaves 184. Tick
    // spacing is measured against this, not against the full groove.
    const int space = (horizontal ? groove.width() : groove.height()) - handleLength;

    QColor fillA(0x19, 0x7f, 0xf1);
    QColor fillB(0x1b, 0x85, 0xfb);
    // The track is a translucent tint of white or black, so it adapts to whatever lies behind the
    // slider.
    QColor trackC = dark ? QColor(Qt::white) : QColor(Qt::black);
    trackC.setAlpha(45);
    QColor trackD = trackC;
    trackD.setAlpha(30);
    if (!enabled) {
        fillA = MPalette::greyed(fillA, false);
        fillB = MPalette::greyed(fillB, false);
        trackC = MPalette::greyed(trackC, dark);
        trackD = MPalette::greyed(trackD, dark);
    }

    // Takes two pixels off both ends of the groove, leaving its thickness unchanged.
    const QRect track = horizontal ? groove.adjusted(2, 0, -2, 0) : groove.adjusted(0, 2, 0, -2);
    const double radius = ((horizontal ? track.height() : track.width()) + 1) * 0.5;
    // In ObjectMode the coordinates run from 0 to 1 over the shape being filled. The gradient
    // therefore crosses the thickness of the groove, whatever its length, and a horizontal slider
    // gets a vertical gradient.
    QLinearGradient fillGradient = horizontal ? QLinearGradient(0.5, 0, 0.5, 1) : QLinearGradient(0, 0.5, 1, 0.5);
    fillGradient.setCoordinateMode(QGradient::ObjectMode);
    // Copied before the stops are set, so both gradients share direction and coordinate mode.
    QLinearGradient trackGradient = fillGradient;
    fillGradient.setStops({{0.0, fillA}, {0.5, fillB}, {1.0, fillA}});
    trackGradient.setStops({{0.0, trackC}, {0.5, trackD}, {1.0, trackC}});
    painter->setPen(Qt::NoPen);

    // A default QRect is invalid and gets skipped below. With ticks, or with the slider at its
    // minimum, the whole track is drawn as rest.
    QRect filled;
    QRect rest = track;
    if (slider->tickPosition == QSlider::NoTicks && slider->sliderPosition != slider->minimum) {
        QRect before = track;
        QRect after = track;
        if (horizontal) {
            // Splits the track under the middle of the handle, which hides the joint. A handle at
            // 60 that is 16 wide gives a cut of 68: one part ends at 67 and the other starts at
            // 68, so they never overlap.
            const int cut = handle.left() + handle.width() / 2;
            before.setRight(cut - 1);
            after.setLeft(cut);
        } else {
            const int cut = handle.top() + handle.height() / 2;
            before.setBottom(cut - 1);
            after.setTop(cut);
        }
        // The filled part lies on the side of the minimum. A vertical QSlider normally sets
        // upsideDown, with its minimum at the bottom, so the part below the handle is filled.
        filled = slider->upsideDown ? after : before;
        rest = slider->upsideDown ? before : after;
    }
    if (rest.isValid()) {
        painter->setBrush(trackGradient);
        painter->drawRoundedRect(rest, radius, radius, Qt::AbsoluteSize);
    }
    if (filled.isValid()) {
        painter->setBrush(fillGradient);
        painter->drawRoundedRect(filled, radius, radius, Qt::AbsoluteSize);
    }

    if (slider->tickPosition != QSlider::NoTicks) {
        const int range = slider->maximum - slider->minimum;
        const int interval = slider->tickInterval;
        // These defaults give no inner ticks, only the two at the ends. They apply when no
        // interval is set or the range is below 2, which also keeps the divisions below away from
        // a range of 0.
        int count = 1;
        double step = space;
        double offset = 0;
        if (interval != 0 && range >= 2) {
            count = qMax(1, range / interval);
            step = double(interval) * space / range;
            // Half of the remainder shifts the inner ticks so that both outer gaps are equal.
            // Range 100, interval 30 and space 200 give count 3, step 60 and offset 10: the inner
            // ticks fall at 70 and 130, with gaps of 70, 60 and 70.
            offset = double(range % interval) * space / range * 0.5;
        }
        const bool mini = isMini(widget);
        const double penWidth = dpi.scaled(mini ? 1.0 : 2.0);
        const double length = dpi.scaled(mini ? 7.0 : 8.0);
        painter->setPen(QPen(QBrush(trackC), penWidth, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
        painter->setBrush(Qt::NoBrush);
        const double start = horizontal ? track.left() : track.top();
        const double end = horizontal ? track.right() : track.bottom();
        const double centre = horizontal ? track.top() + track.height() * 0.5 : track.left() + track.width() * 0.5;
        // Draws one tick across the groove, centred on its thickness; along is the position on the
        // slider's axis, cut to whole pixels.
        auto drawTick = [&](double along) {
            const int a = int(along);
            const int from = int(centre - length * 0.5);
            const int to = int(centre + length * 0.5);
            if (horizontal)
                painter->drawLine(a, from, a, to);
            else
                painter->drawLine(from, a, to, a);
        };
        // The end ticks are moved inwards by half the pen width so that they stay within the
        // track. The + 1 turns the inclusive right or bottom coordinate into the actual edge.
        drawTick(start + penWidth * 0.5);
        drawTick(end + 1 - penWidth * 0.5);
        // Inner ticks are measured from the handle's centre at the minimum, half a handle into the
        // track. A count of 1 draws none.
        for (int i = 0; i < count - 1; ++i)
            drawTick(start + handleLength * 0.5 + step + offset + i * step);
    }

    // The handle is painted last, over track and ticks. Its first layer is a faint black shape at
    // full size, which remains visible as a rim around the inset shape below.
    const double handleRadius = handleLength * 0.5;
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 32));
    painter->drawRoundedRect(handle, handleRadius, handleRadius, Qt::AbsoluteSize);
    QColor handleColor(Qt::white);
    // Disabled takes precedence over pressed. The pressed colour needs both conditions, as
    // State_Sunken alone does not say which part of the slider is held.
    if (!enabled)
        handleColor = MPalette::greyed(handleColor, false);
    else if ((slider->activeSubControls & QStyle::SC_SliderHandle) && (option->state & QStyle::State_Sunken))
        handleColor = QColor(0xf0, 0xf0, 0xf0);
    painter->setBrush(handleColor);
    const double px = 1.0 / painterRatio(painter);
    painter->drawRoundedRect(QRectF(handle).adjusted(px, px, -px, -px), handleRadius, handleRadius, Qt::AbsoluteSize);
    return true;
}

} // namespace mstyle_impl
