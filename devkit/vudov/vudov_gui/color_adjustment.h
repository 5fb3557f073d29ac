#pragma once

#include <QColor>
#include <QImage>

// A colour transform: tint, hue shift, lightness and saturation, applied to
// colours and, scan line by scan line, to images.
class ColorAdjustment {
public:
    ColorAdjustment() = default;
    // Hue shift in degrees (clamped to −180..180), saturation and lightness
    // in percent (clamped to −100..100); a valid colorize colour replaces
    // each pixel's colour and scales its alpha by its own.
    ColorAdjustment(int hueShift, int saturation, int lightness, const QColor &colorize = QColor());

    int hueShift() const { return m_hueShift; }
    int saturation() const { return m_saturation; }
    int lightness() const { return m_lightness; }
    const QColor &colorize() const { return m_colorize; }

    QColor apply(const QColor &color) const;
    void applyInPlace(QColor &color) const;
    // A copy in QImage::Format_ARGB32 (straight alpha) with the source's
    // device pixel ratio.
    QImage apply(const QImage &image) const;
    void applyInPlace(QImage &image) const;

    // The step on one ARGB value.
    QRgb applyToPixel(QRgb pixel) const;

private:
    int m_hueShift = 0;
    int m_saturation = 0;
    int m_lightness = 0;
    QColor m_colorize;
};
