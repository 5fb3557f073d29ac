/*
 * Renders switch indicators into images and shows them in small widgets. A state change enters
 * through setChecked(), which stores it, notifies onCheckedChanged() and schedules a repaint.
 * paintEvent() then fits the figure into the widget, and renderImage() passes the state as
 * FigureParams to the matching drawing function. Those functions depend only on their parameters,
 * so they also work without a widget. The toggle alone keeps further state, an animation whose
 * current value is the knob position.
 */
#include "vudov_gui/impl/mcheck_box_impl.h"

#include "vudov_gui/color_adjustment.h"
#include "vudov_gui/dpi.h"
#include "vudov_gui/mcheck_box.h"

#include <QPainter>
#include <QPolygonF>
#include <QVariantAnimation>

namespace mcheck_box_impl {

namespace {

const QColor DarkOutline(0xB4, 0xB4, 0xB4);
const QColor LightOutline(0x75, 0x75, 0x75);
const QColor Grey(0x80, 0x80, 0x80);

// The common start of every routine: a transparent image and a painter on
// the routine's grid.
struct Canvas {
    // Declared before the painter so that it is destroyed after it; a QPainter must not outlive
    // the device it paints on.
    QImage image;
    QPainter painter;

    Canvas(const FigureParams &params, double gridWidth, double gridHeight)
        : image(qRound(params.size.width() * params.devicePixelRatio),
                qRound(params.size.height() * params.devicePixelRatio), QImage::Format_ARGB32_Premultiplied)
    {
        // Set before the painter begins, so painter units are device-independent pixels and the
        // scale below only has to map the grid to size. For size 20, ratio 2 and a grid of 16 the
        // image has 40 pixels and the scale is 1.25.
        image.setDevicePixelRatio(params.devicePixelRatio);
        // A new QImage has undefined contents; zero makes it fully transparent.
        image.fill(0);
        painter.begin(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(params.size.width() / gridWidth, params.size.height() / gridHeight);
    }

    QImage finish()
    {
        // Painting has to end before the image is handed out, so a canvas cannot be drawn on after
        // this call.
        painter.end();
        return image;
    }
};

QColor adjusted(const FigureParams &params, QColor color)
{
    params.adjustColor(color);
    return color;
}

QPen outlinePen(const QColor &color, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join)
{
    return QPen(QBrush(color), width, Qt::SolidLine, cap, join);
}

QColor plainFill(const FigureParams &params)
{
    return params.palette->isDark() ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace

void FigureParams::adjustColor(QColor &color) const
{
    // Enabled colours pass through unchanged, so the drawing functions can call this without
    // checking the state.
    if (isEnabled)
        return;
    const bool dark = palette->isDark();
    ColorAdjustment(0, dark ? -50 : -20, dark ? -50 : 50, QColor()).applyInPlace(color);
}

QColor mixColors(const QColor &from, const QColor &to, double ratio)
{
    // The change is cut towards zero: from 128 to 27 at 0.5 it is -50.5, so the result is 78.
    // Ratios 0 and 1 give the exact end colours. A ratio outside that range can push a channel
    // beyond 0 to 255, which QColor does not accept.
    const auto mix = [ratio](int a, int b) { return a + int((b - a) * ratio); };
    QColor color;
    color.setRgb(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()),
                 mix(from.alpha(), to.alpha()));
    return color;
}

QImage drawCheckBox(const FigureParams &params)
{
    Canvas canvas(params, 16, 16);
    const bool dark = params.palette->isDark();
    QColor fill;
    QColor outline = dark ? DarkOutline : LightOutline;
    // Disabled is tested first, so a disabled box has the grey fill even when checked. Its mark
    // then uses the adjusted outline colour instead of white.
    if (!params.isEnabled)
        fill = MPalette::average({params.palette->gray4(), params.palette->gray5()});
    else if (params.isChecked)
        fill = outline = params.palette->accent();
    else
        fill = plainFill(params);
    params.adjustColor(outline);
    canvas.painter.setBrush(fill);
    canvas.painter.setPen(outlinePen(outline, 1.0, Qt::SquareCap, Qt::RoundJoin));
    // The half-unit inset centres the one-unit pen on the path, so the outline fills the grid
    // exactly from 0 to 16.
    canvas.painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 2.0, 2.0, Qt::AbsoluteSize);
    if (params.isChecked) {
        canvas.painter.setPen(
            outlinePen(params.isEnabled ? QColor(Qt::white) : outline, 2.0, Qt::RoundCap, Qt::RoundJoin));
        const QPointF mark[] = {{13, 5}, {6.5, 11.5}, {3.5, 8.5}};
        canvas.painter.drawPolyline(mark, 3);
    }
    return canvas.finish();
}

QImage drawRadioButton(const FigureParams &params)
{
    Canvas canvas(params, 16, 16);
    const QColor &accent = params.palette->accent();
    canvas.painter.setBrush(adjusted(params, params.isChecked ? accent : plainFill(params)));
    canvas.painter.setPen(
        outlinePen(adjusted(params, params.isChecked ? accent : Grey), 1.0, Qt::SquareCap, Qt::BevelJoin));
    canvas.painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    if (params.isChecked) {
        canvas.painter.setPen(Qt::NoPen);
        canvas.painter.setBrush(adjusted(params, Qt::white));
        // Eight units wide from 4 to 12, so the dot shares its centre with the circle.
        canvas.painter.drawEllipse(QRectF(4, 4, 8, 8));
    }
    return canvas.finish();
}

QImage drawRotarySwitch(const FigureParams &params)
{
    Canvas canvas(params, 16, 16);
    const QColor &accent = params.palette->accent();
    canvas.painter.setPen(
        outlinePen(adjusted(params, params.isChecked ? accent : Grey), 1, Qt::SquareCap, Qt::MiterJoin));
    canvas.painter.setBrush(adjusted(params, params.isChecked ? accent : plainFill(params)));
    // Unchecked, the triangle points right; checked, it fills the lower right corner, like the
    // arrow of a tree branch.
    const QPolygonF triangle =
        params.isChecked ? QPolygonF({{4, 12}, {12, 4}, {12, 12}}) : QPolygonF({{5, 14}, {5, 2}, {11, 8}});
    canvas.painter.drawPolygon(triangle, Qt::OddEvenFill);
    return canvas.finish();
}

QImage drawToggleSwitch(const FigureParams &params)
{
    Canvas canvas(params, 32, 16);
    // Colours and knob follow the position and not isChecked, so every step between off and on can
    // be drawn.
    const double p = params.position;
    const QColor &accent = params.palette->accent();
    canvas.painter.setBrush(adjusted(params, mixColors(Grey, accent, p)));
    canvas.painter.setPen(outlinePen(adjusted(params, mixColors(Grey, accent, p)), 1.0, Qt::SquareCap, Qt::BevelJoin));
    canvas.painter.drawRoundedRect(QRectF(0.5, 2.5, 31, 11), 5.5, 5.5, Qt::AbsoluteSize);
    canvas.painter.setBrush(adjusted(params, plainFill(params)));
    canvas.painter.setPen(outlinePen(adjusted(params, mixColors(Grey, accent, p)), 1.0, Qt::SquareCap, Qt::BevelJoin));
    // The knob travels 16 units: its left edge is at 0.5 for position 0, 4.5 for 0.25 and 16.5 for
    // 1, where its right edge meets the track's at 31.5.
    canvas.painter.drawEllipse(QRectF(0.5 + 16 * p, 0.5, 15, 15));
    return canvas.finish();
}

QImage drawUpDownSwitch(const FigureParams &params)
{
    Canvas canvas(params, 18, 10);
    canvas.painter.setPen(adjusted(params, params.palette->isDark() ? Qt::white : Qt::black));
    canvas.painter.setBrush(Qt::NoBrush);
    // Checked points down, unchecked points up.
    const QPolygonF chevron =
        params.isChecked ? QPolygonF({{4, 2}, {9, 8}, {14, 2}}) : QPolygonF({{4, 8}, {9, 2}, {14, 8}});
    canvas.painter.drawPolyline(chevron);
    return canvas.finish();
}

AbstractSwitchFigure::AbstractSwitchFigure(MCheckBox *box)
    : QWidget(box)
{
    // Images are rendered anew on every paint, so an update is enough to pick up changed palette
    // colours.
    connect(MPalette::of(this), &MPalette::changed, this, [this] { update(); });
}

QSize AbstractSwitchFigure::figureSize() const
{
    return QSize(20, 20);
}

QSize AbstractSwitchFigure::sizeHint() const
{
    return Dpi(this).scaled(figureSize());
}

QSize AbstractSwitchFigure::minimumSizeHint() const
{
    return sizeHint();
}

void AbstractSwitchFigure::setChecked(bool isChecked, bool isAnimationEnabled)
{
    // Repeating the current state has no effect, so it does not restart an animation.
    if (isChecked == m_isChecked)
        return;
    // Stored before the notification, because the toggle's override reads isChecked() to choose
    // its direction.
    m_isChecked = isChecked;
    onCheckedChanged(isAnimationEnabled);
    update();
}

void AbstractSwitchFigure::setChecked(bool isChecked)
{
    setChecked(isChecked, false);
}

void AbstractSwitchFigure::onCheckedChanged(bool)
{
}

FigureParams AbstractSwitchFigure::params(const QSize &size) const
{
    // The position keeps its default of 0; the toggle fills it in itself.
    FigureParams params;
    params.size = size;
    params.devicePixelRatio = devicePixelRatioF();
    params.palette = MPalette::of(this);
    params.isEnabled = isEnabled();
    params.isChecked = m_isChecked;
    return params;
}

void AbstractSwitchFigure::paintEvent(QPaintEvent *)
{
    // Keeping the aspect ratio leaves spare room in one direction at most, hence the else below. A
    // 40 × 20 figure in a widget of 50 × 20 keeps its size and is drawn at x = 5.
    const QSize s = figureSize().scaled(size(), Qt::KeepAspectRatio);
    int x = 0;
    int y = 0;
    if (s.width() < width())
        x = (width() - s.width()) / 2;
    else if (s.height() < height())
        y = (height() - s.height()) / 2;
    QPainter painter(this);
    painter.drawImage(QPoint(x, y), renderImage(s));
}

QImage CheckBoxFigure::renderImage(const QSize &size) const
{
    return drawCheckBox(params(size));
}

QImage RadioButtonFigure::renderImage(const QSize &size) const
{
    return drawRadioButton(params(size));
}

ToggleSwitchFigure::ToggleSwitchFigure(MCheckBox *box)
    : AbstractSwitchFigure(box)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(DefaultAnimationDurationMs);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    // Each animation step paints immediately through repaint() and does not wait for a scheduled
    // update.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] { repaint(); });
}

QSize ToggleSwitchFigure::figureSize() const
{
    // The same 2:1 shape as the 32 × 16 drawing grid, so circles stay round.
    return QSize(40, 20);
}

double ToggleSwitchFigure::position() const
{
    return m_animation->currentValue().toDouble();
}

QImage ToggleSwitchFigure::renderImage(const QSize &size) const
{
    FigureParams p = params(size);
    p.position = position();
    return drawToggleSwitch(p);
}

void ToggleSwitchFigure::setSwitchAnimationDuration(int msecs)
{
    m_animation->setDuration(msecs);
}

void ToggleSwitchFigure::setAnimationEasingCurve(QEasingCurve easingCurve)
{
    m_animation->setEasingCurve(easingCurve);
}

void ToggleSwitchFigure::onCheckedChanged(bool isAnimationEnabled)
{
    if (isAnimationEnabled) {
        // start() does nothing on a running animation, so a change during a slide turns the knob
        // round where it is. KeepWhenStopped preserves the animation object for the next change.
        m_animation->setDirection(isChecked() ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
        m_animation->start(QAbstractAnimation::KeepWhenStopped);
    } else {
        // Jumps to one end of the animation, which sets the position to 1 or 0 without a slide.
        m_animation->setCurrentTime(isChecked() ? m_animation->duration() : 0);
    }
}

QImage RotarySwitchFigure::renderImage(const QSize &size) const
{
    return drawRotarySwitch(params(size));
}

QSize RotarySwitchFigure::figureSize() const
{
    return QSize(16, 16);
}

QImage UpDownSwitchFigure::renderImage(const QSize &size) const
{
    return drawUpDownSwitch(params(size));
}

QSize UpDownSwitchFigure::figureSize() const
{
    // Equal to the drawing grid, so the chevron is not distorted.
    return QSize(18, 10);
}

} // namespace mcheck_box_impl
