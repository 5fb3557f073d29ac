#pragma once

#include <QMargins>
#include <QSize>
#include <QSizeF>

class QPaintDevice;

// Logical DPI and device pixel ratio of a paint device. Every size of the
// kit is written in design pixels (pixels at 96 DPI) and scaled here where
// it is used.
class Dpi {
public:
    Dpi() = default;
    Dpi(int dpiX, int dpiY, double devicePixelRatio);
    // The device must not be null.
    explicit Dpi(const QPaintDevice *device);

    int dpiX() const { return m_dpiX; }
    int dpiY() const { return m_dpiY; }
    double devicePixelRatio() const { return m_devicePixelRatio; }

    // Whole pixels are rounded (qRound) by the vertical DPI.
    int scaled(int v) const;
    QSize scaled(const QSize &s) const;
    QMargins scaled(const QMargins &m) const;
    QMargins scaledMargins(int v) const;
    // Fractional sizes are not rounded; widths follow the horizontal DPI.
    QSizeF scaled(const QSizeF &s) const;
    double scaled(double v) const;
    // Integer division by the horizontal DPI.
    int unscaled(int v) const;

    bool operator==(const Dpi &other) const;
    bool operator!=(const Dpi &other) const { return !(*this == other); }

    QString toString() const;

private:
    int m_dpiX = 96;
    int m_dpiY = 96;
    double m_devicePixelRatio = 1.0;
};
