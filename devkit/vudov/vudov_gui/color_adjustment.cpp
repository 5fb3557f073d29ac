/*
 * Recolours single colours and whole images through one per-pixel function. makeStep clamps the
 * settings and unpacks the tint, then applyStep runs tint, hue shift, lightness and saturation in
 * that order, each on the result of the one before. The colour overloads go through applyToPixel,
 * while the image overload builds the step once and reuses it for its pixels.
 */
#include "vudov_gui/color_adjustment.h"

#include <QtGlobal>

#include <algorithm>

namespace {

// The parts of the step that do not change from pixel to pixel.
struct Step {
    // False when the tint colour is invalid; the four tint channels then stay 0 and are not read.
    bool colorize = false;
    int colorizeRed = 0;
    int colorizeGreen = 0;
    int colorizeBlue = 0;
    int colorizeAlpha = 0;
    // In whole turns, -0.5 to 0.5, to match the 0 to 1 hue of getHsvF: 90 degrees is 0.25.
    double hueShift = 0;
    int lightness = 0;
    int saturation = 0;
};

Step makeStep(int hueShift, int saturation, int lightness, const QColor &colorize)
{
    Step step;
    step.colorize = colorize.isValid();
    if (step.colorize) {
        step.colorizeRed = colorize.red();
        step.colorizeGreen = colorize.green();
        step.colorizeBlue = colorize.blue();
        step.colorizeAlpha = colorize.alpha();
    }
    step.hueShift = qBound(-180, hueShift, 180) / 360.0;
    step.lightness = qBound(-100, lightness, 100);
    step.saturation = qBound(-100, saturation, 100);
    return step;
}

// Moves the two channels of a pair by d / 2 and the third by d, when they
// are the smallest or the largest of the three.
void saturatePair(int &first, int &second, int &third, int d, int min, int max)
{
    // min and max are the extremes before the change. The pair is equal and min is below max, so
    // the pair holds one extreme and the third channel the other: 100, 100, 200 with d = 40
    // becomes 80, 80, 240.
    if (first == min) {
        first -= d / 2;
        second -= d / 2;
    }
    if (first == max) {
        first += d / 2;
        second += d / 2;
    }
    if (third == min)
        third -= d;
    if (third == max)
        third += d;
}

QRgb applyStep(const Step &step, QRgb pixel)
{
    int red = qRed(pixel);
    int green = qGreen(pixel);
    int blue = qBlue(pixel);
    int alpha = qAlpha(pixel);

    if (step.colorize) {
        alpha = step.colorizeAlpha * alpha / 256;
        red = step.colorizeRed;
        green = step.colorizeGreen;
        blue = step.colorizeBlue;
    }

    // Greys are skipped because they have no hue; getHsvF reports -1 for them.
    if (step.hueShift != 0 && std::min({red, green, blue}) < std::max({red, green, blue})) {
        QColor color(red, green, blue);
        qreal h = 0;
        qreal s = 0;
        qreal v = 0;
        color.getHsvF(&h, &s, &v);
        h += step.hueShift;
        // Wraps the hue back into 0 to 1, so 0.9 + 0.25 = 1.15 becomes 0.15. One correction is
        // enough, as the shift is at most half a turn.
        if (h < 0)
            h += 1;
        else if (h > 1)
            h -= 1;
        color.setHsvF(h, s, v, 1.0);
        red = color.red();
        green = color.green();
        blue = color.blue();
    }

    const int l = step.lightness;
    if (l < 0) {
        // l is negative, so channels move towards 0: 200 at -50 becomes 100.
        red += red * l / 100;
        green += green * l / 100;
        blue += blue * l / 100;
    } else if (l > 0) {
        // Channels move towards 255 by a share of the remaining distance: 55 at 50 becomes 155.
        red += (255 - red) * l / 100;
        green += (255 - green) * l / 100;
        blue += (255 - blue) * l / 100;
    }

    const int s = step.saturation;
    if (s != 0) {
        // Measured after the lightness step, not on the incoming pixel.
        const int max = std::max({red, green, blue});
        const int min = std::min({red, green, blue});
        const int avg = (red + green + blue) / 3;
        if (s < 0) {
            // Pulls channels towards their average: with an average of 100, a red of 200 at -50
            // becomes 150, and -100 leaves plain grey.
            red += (red - avg) * s / 100;
            green += (green - avg) * s / 100;
            blue += (blue - avg) * s / 100;
        } else if (min != max) {
            // The smaller distance to 0 or 255 limits the change, so no channel leaves the byte
            // range: min 50 and max 220 allow at most 35.
            const int d = std::min(min, 255 - max) * s / 100;
            if (red == green) {
                saturatePair(red, green, blue, d, min, max);
            } else if (green == blue) {
                saturatePair(green, blue, red, d, min, max);
            } else if (red == blue) {
                saturatePair(blue, red, green, d, min, max);
            } else {
                // All three values differ here, so the smallest and the largest move apart by d
                // each and the middle one stays.
                for (int *channel : {&red, &green, &blue}) {
                    if (*channel == min)
                        *channel -= d;
                    else if (*channel == max)
                        *channel += d;
                }
            }
        }
    }
    return qRgba(red, green, blue, alpha);
}

} // namespace

ColorAdjustment::ColorAdjustment(int hueShift, int saturation, int lightness, const QColor &colorize)
    : m_hueShift(hueShift)
    , m_saturation(saturation)
    , m_lightness(lightness)
    , m_colorize(colorize)
{
}

QRgb ColorAdjustment::applyToPixel(QRgb pixel) const
{
    return applyStep(makeStep(m_hueShift, m_saturation, m_lightness, m_colorize), pixel);
}

QColor ColorAdjustment::apply(const QColor &color) const
{
    return QColor::fromRgba(applyToPixel(color.rgba()));
}

void ColorAdjustment::applyInPlace(QColor &color) const
{
    color.setRgba(applyToPixel(color.rgba()));
}

QImage ColorAdjustment::apply(const QImage &image) const
{
    // This format holds one QRgb per pixel with straight alpha, which the cast below and the
    // channel arithmetic rely on. A null image stays null and skips the loops.
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    result.setDevicePixelRatio(image.devicePixelRatio());
    const Step step = makeStep(m_hueShift, m_saturation, m_lightness, m_colorize);
    const int width = result.width();
    for (int y = 0; y < result.height(); ++y) {
        // scanLine detaches shared pixel data, so the source is untouched even if it already had
        // this format.
        QRgb *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = applyStep(step, line[x]);
    }
    return result;
}

void ColorAdjustment::applyInPlace(QImage &image) const
{
    image = apply(image);
}
