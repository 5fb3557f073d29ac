/*
 * Derives a set of colours from one base colour, turns them into a QPalette and offers the colour
 * arithmetic and small drawing helpers used with them. The constructor runs updateRoles, which
 * fills the colour members, then has updateQPalette decide between dark and light and build the
 * QPalette, and last emits changed, so a listener reads finished values. Objects don't store their
 * palette: the lookup climbs the parent chain to the nearest MPalettePointer and ends at a shared
 * default. The colour functions are static and keep no state.
 */
#include "vudov_gui/mpalette.h"

#include "vudov_gui/color_adjustment.h"
#include "vudov_gui/mpalette_pointer.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QtDebug>
#include <QtMath>

#include <cmath>

namespace {

// The alpha byte is 0, but QColor's QRgb constructor ignores it and gives an opaque colour. Values
// whose alpha counts go through QColor::fromRgba instead.
const QRgb DefaultBaseColor = 0x808080;
const QRgb DisabledTextColor = 0x808080;

} // namespace

MPalette::MPalette(QObject *parent)
    : QObject(parent)
{
    updateRoles(QColor(DefaultBaseColor));
}

MPalette *MPalette::defaultPalette()
{
    // Built on the first call and shared by all later ones; callers must not delete it.
    static MPalette palette;
    return &palette;
}

MPalette *MPalette::of(const QObject *object)
{
    // The result isn't cached, so a call after a reparenting follows the new chain. A null object
    // skips the loop and gets the default palette.
    for (const QObject *current = object; current; current = current->parent()) {
        const auto *pointer =
            current->findChild<MPalettePointer *>(QStringLiteral("MPalettePointer"), Qt::FindDirectChildrenOnly);
        if (pointer)
            return pointer->palette();
    }
    return defaultPalette();
}

void MPalette::attachTo(QObject *target)
{
    // The target owns the pointer as its child, so the attachment ends when the target is
    // destroyed.
    new MPalettePointer(this, target);
}

const QColor &MPalette::text(int contrastLevel) const
{
    if (contrastLevel < 0 || contrastLevel >= TextCount) {
        qCritical() << "Wrong contrastLevel arg, out of range.";
        return contrastLevel < 0 ? m_texts[0] : m_texts[TextCount - 1];
    }
    return m_texts[contrastLevel];
}

void MPalette::updateRoles(const QColor &baseColor)
{
    m_base = baseColor;
    for (int n = 0; n < ShadeCount; ++n) {
        // White is laid over the base with an alpha that shrinks by 12% a step: 255, 224, 197 and
        // so on down to 81. Over the default grey of 128, shade 0 is pure white and shade 9 is
        // about 168.
        const int alpha = int(std::floor(255 * std::pow(0.88, n) + 0.5));
        m_shades[n] = compose({m_base, QColor(255, 255, 255, alpha)});
    }
    double x = 255.0;
    for (int n = 0; n < TextCount; ++n) {
        // Black at falling opacity, two thirds of the last each time: alpha 255, 170, 113, 76, 50,
        // 34. x stays unrounded so that rounding errors don't add up.
        m_texts[n] = QColor(0, 0, 0, int(std::floor(x + 0.5)));
        x = (x + x) / 3;
    }
    m_accent = QColor(QRgb(0x419FD9));
    m_accentDark = m_accent.darker(180);
    m_shadow = QColor::fromRgba(0x20000000);
    m_shadowLight = QColor::fromRgba(0x15000000);
    m_link = QColor(QRgb(0x168ACD));
    m_linkVisited = QColor(QRgb(0x6716CD));
    m_accentTranslucent = m_accent;
    m_accentTranslucent.setAlpha(76);
    m_frameLine = ColorAdjustment(0, -40, 0).apply(m_shades[6]);
    m_dim = QColor::fromRgba(0x80000000);
    m_blue = QColor(QRgb(0x007AFF));
    m_green = QColor(QRgb(0x34C759));
    m_indigo = QColor(QRgb(0x5856D6));
    m_orange = QColor(QRgb(0xFF9500));
    m_pink = QColor(QRgb(0xFF2D55));
    m_purple = QColor(QRgb(0xAF52DE));
    m_red = QColor(QRgb(0xFF3B30));
    m_teal = QColor(QRgb(0x5AC8FA));
    m_yellow = QColor(QRgb(0xFFCC00));
    m_magenta = QColor(QRgb(0xFF00FF));
    m_gray = QColor(QRgb(0x8E8E93));
    m_gray2 = QColor(QRgb(0xAEAEB2));
    m_gray3 = QColor(QRgb(0xC7C7CC));
    m_gray4 = QColor(QRgb(0xD1D1D6));
    m_gray5 = QColor(QRgb(0xE5E5EA));
    m_gray6 = QColor(QRgb(0xF2F2F7));
    // Must follow the assignments above, since it reads the shades, texts, accent and link
    // colours.
    updateQPalette();
    emit changed();
}

void MPalette::updateQPalette()
{
    int greySum = 0;
    for (const QColor &shade : m_shades)
        greySum += greyValue(shade.rgba());
    // 1280 is 10 shades times 128, so dark means a mean grey below 128. The default base sums to
    // about 2044 and counts as light.
    m_isDark = greySum < 1280;
    const bool dark = m_isDark;

    QPalette p;
    // Setting a role for All overwrites it in every group, so a Disabled or Inactive value has to
    // be set after the All value of the same role.
    const auto set = [&p](QPalette::ColorGroup group, QPalette::ColorRole role, const QColor &color) {
        p.setBrush(group, role, QBrush(color));
    };
    const QColor disabledText(DisabledTextColor);
    set(QPalette::All, QPalette::Window, dark ? m_shades[2] : m_shades[1]);
    set(QPalette::All, QPalette::WindowText, m_texts[0]);
    set(QPalette::Disabled, QPalette::WindowText, disabledText);
    set(QPalette::All, QPalette::Base, dark ? m_shades[1] : m_shades[0]);
    set(QPalette::Disabled, QPalette::Base, dark ? m_shades[2] : m_shades[1]);
    set(QPalette::All, QPalette::Text, m_texts[0]);
    set(QPalette::Disabled, QPalette::Text, disabledText);
    set(QPalette::All, QPalette::Button, m_shades[1]);
    set(QPalette::All, QPalette::ButtonText, m_texts[0]);
    set(QPalette::Disabled, QPalette::ButtonText, disabledText);
    set(QPalette::All, QPalette::Highlight, m_accent);
    set(QPalette::Disabled, QPalette::Highlight, dark ? m_shades[4] : m_shades[3]);
    set(QPalette::Inactive, QPalette::Highlight, m_accent);
    set(QPalette::All, QPalette::HighlightedText, QColor(Qt::white));
    set(QPalette::Disabled, QPalette::HighlightedText, disabledText);
    set(QPalette::Inactive, QPalette::HighlightedText, QColor(Qt::white));
    set(QPalette::All, QPalette::Link, m_link);
    set(QPalette::All, QPalette::LinkVisited, m_linkVisited);
    set(QPalette::All, QPalette::PlaceholderText, QColor::fromRgba(dark ? 0x80FFFFFF : 0x80000000));
    set(QPalette::All, QPalette::ToolTipBase, dark ? m_shades[3] : QColor::fromRgba(0xFFFFFFE0));
    set(QPalette::All, QPalette::ToolTipText, dark ? m_texts[1] : average({m_texts[0], m_texts[1]}));
    set(QPalette::All, QPalette::Light, m_shades[0]);
    set(QPalette::All, QPalette::Midlight, average({m_shades[0], m_shades[1]}));
    set(QPalette::All, QPalette::Mid, average({m_shades[1], m_shades[9]}));
    set(QPalette::All, QPalette::Dark, m_shades[9]);
    set(QPalette::All, QPalette::Shadow, QColor(dark ? Qt::white : Qt::black));
    set(QPalette::All, QPalette::BrightText, inverted(m_texts[0]));
    set(QPalette::All, QPalette::AlternateBase, average({m_shades[0], m_shades[1]}));
    m_qPalette = p;
}

QColor MPalette::compose(const QVector<QColor> &colors)
{
    if (colors.isEmpty())
        return QColor();
    QColor result = colors.first();
    for (int i = 1; i < colors.size(); ++i) {
        const QColor &c = colors.at(i);
        const double a = c.alphaF();
        if (a == 0)
            continue;
        if (a == 1) {
            result = c;
            continue;
        }
        const double r = result.alphaF();
        // o is the combined opacity. Each channel is weighted by the opacity of its layer and
        // divided by o, because QColor holds channels that aren't premultiplied. Over a fully
        // transparent colour, r is 0 and the upper colour comes out unchanged.
        const double o = (1 - a) * r + a;
        const auto channel = [&](double below, double above) {
            return o == 0 ? 0.0 : (below * r * (1 - a) + above * a) / o;
        };
        result = QColor::fromRgbF(channel(result.redF(), c.redF()), channel(result.greenF(), c.greenF()),
                                  channel(result.blueF(), c.blueF()), o);
    }
    return result;
}

QColor MPalette::average(const QVector<QColor> &colors)
{
    if (colors.isEmpty())
        return QColor();
    // Alpha is not read, and the division below truncates: channels 255 and 240 give 247.
    qint64 red = 0;
    qint64 green = 0;
    qint64 blue = 0;
    for (const QColor &color : colors) {
        red += color.red();
        green += color.green();
        blue += color.blue();
    }
    const qint64 count = colors.size();
    return QColor(int(red / count), int(green / count), int(blue / count));
}

int MPalette::greyValue(QRgb rgba)
{
    // With the saturation taken out the three channels are equal, so red alone gives the grey.
    return qRed(ColorAdjustment(0, -100, 0).applyToPixel(rgba));
}

bool MPalette::isLight(QRgb rgba)
{
    return greyValue(rgba) > 128;
}

QColor MPalette::stateColor(const QColor &color, bool enabled, bool hovered, bool pressed)
{
    if (!enabled)
        return ColorAdjustment(0, -100, 0).apply(color);
    // The overlay is picked once from the original colour, so hover and press shift it the same
    // way. White goes to 239 when hovered and to 224 when also pressed.
    const QColor overlay = greyValue(color.rgba()) < 128 ? QColor::fromRgba(0x20FFFFFF) : QColor::fromRgba(0x10000000);
    QColor result = color;
    if (hovered)
        result = compose({result, overlay});
    if (pressed)
        result = compose({result, overlay});
    return result;
}

QColor MPalette::greyed(const QColor &color, bool dark)
{
    QColor result = color;
    ColorAdjustment(0, -100, dark ? -60 : 60).applyInPlace(result);
    // Works on the result of the first pass and takes part of its shift back: -60 then 20 when
    // dark, 60 then -20 otherwise.
    ColorAdjustment(0, 0, dark ? 20 : -20).applyInPlace(result);
    return result;
}

QColor MPalette::inverted(const QColor &color)
{
    // Setting channels would turn an invalid colour into a valid one, so it is returned as it is.
    if (!color.isValid())
        return color;
    QColor result = color;
    result.setRgb(255 - color.red(), 255 - color.green(), 255 - color.blue(), color.alpha());
    return result;
}

void MPalette::drawFrameLines(const QColor &color, int edges, QPainter *painter)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setViewTransformEnabled(false);
    const QPaintDevice *device = painter->device();
    // One device pixel in logical units, 0.5 at a ratio of 2. The right and bottom lines are moved
    // in by this much to stay inside: a viewport 100 wide then has its right line at 99.5.
    const double w = 1.0 / (device ? device->devicePixelRatioF() : 1.0);
    painter->setPen(QPen(QBrush(color), w, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const QRect viewport = painter->viewport();
    const double left = viewport.x();
    const double top = viewport.y();
    const double right = viewport.x() + viewport.width() - w;
    const double bottom = viewport.y() + viewport.height() - w;
    if (edges & 1)
        painter->drawLine(QPointF(left, top), QPointF(right, top));
    if (edges & 2)
        painter->drawLine(QPointF(left, top), QPointF(left, bottom));
    if (edges & 4)
        painter->drawLine(QPointF(right, top), QPointF(right, bottom));
    if (edges & 8)
        painter->drawLine(QPointF(left, bottom), QPointF(right, bottom));
    painter->restore();
}

void MPalette::drawFrame(const QColor &color, QPainter *painter)
{
    // 15 is 1 + 2 + 4 + 8, all four edges.
    drawFrameLines(color, 15, painter);
}

QImage MPalette::renderText(const QString &text, const QFont &font, const QColor &color, double devicePixelRatio)
{
    const QFontMetricsF metrics(font);
    const QRectF bounds = metrics.boundingRect(text);
    double width = bounds.width() * devicePixelRatio;
    const double height = bounds.height() * devicePixelRatio;
    if (width <= 0 || height <= 0)
        return QImage();
    width += 0.25 * metrics.averageCharWidth();
    QImage image(qRound(width), qRound(height), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it is cleared to transparent before the text is
    // drawn.
    image.fill(0);
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(color);
    // From here on coordinates are logical, while image.height() is in device pixels. An image 32
    // high at ratio 2 with a descent of 4 puts the baseline at 32 / 2 - 4 = 12.
    painter.drawText(QPointF(0, image.height() / devicePixelRatio - metrics.descent()), text);
    return image;
}
