/*
 * Turns design pixels into real ones by multiplying with the logical DPI and dividing by 96. The
 * QSize and QMargins overloads pass each side through the whole-number form and so use the
 * vertical DPI even for widths, while the floating-point forms keep fractions and take widths from
 * the horizontal DPI.
 */
#include "vudov_gui/dpi.h"

#include "vudov_core/to_string_builder.h"

#include <QPaintDevice>
#include <QtMath>

namespace {

const int DesignDpi = 96;

} // namespace

Dpi::Dpi(int dpiX, int dpiY, double devicePixelRatio)
    : m_dpiX(dpiX)
    , m_dpiY(dpiY)
    , m_devicePixelRatio(devicePixelRatio)
{
}

Dpi::Dpi(const QPaintDevice *device)
    : m_dpiX(device->logicalDpiX())
    , m_dpiY(device->logicalDpiY())
    , m_devicePixelRatio(device->devicePixelRatioF())
{
    // devicePixelRatioF is the PdmDevicePixelRatioScaled metric / 65536.
}

int Dpi::scaled(int v) const
{
    // Computed in double so that the division keeps its fraction for rounding: at 144 DPI, 5 gives
    // 7.5 and then 8.
    return qRound(double(v) * m_dpiY / DesignDpi);
}

QSize Dpi::scaled(const QSize &s) const
{
    return QSize(scaled(s.width()), scaled(s.height()));
}

QMargins Dpi::scaled(const QMargins &m) const
{
    return QMargins(scaled(m.left()), scaled(m.top()), scaled(m.right()), scaled(m.bottom()));
}

QMargins Dpi::scaledMargins(int v) const
{
    const int side = scaled(v);
    return QMargins(side, side, side, side);
}

QSizeF Dpi::scaled(const QSizeF &s) const
{
    return QSizeF(s.width() * m_dpiX / DesignDpi, s.height() * m_dpiY / DesignDpi);
}

double Dpi::scaled(double v) const
{
    return v * m_dpiX / DesignDpi;
}

int Dpi::unscaled(int v) const
{
    // Truncates, so it does not exactly undo scaled: at 120 DPI, 5 scales to 6, and 6 comes back
    // as 4.
    return v * DesignDpi / m_dpiX;
}

bool Dpi::operator==(const Dpi &other) const
{
    return m_dpiX == other.m_dpiX && m_dpiY == other.m_dpiY && m_devicePixelRatio == other.m_devicePixelRatio;
}

QString Dpi::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addInt(QStringLiteral("dpiX"), m_dpiX);
    builder.addInt(QStringLiteral("dpiY"), m_dpiY);
    builder.addDouble(QStringLiteral("devicePixelRatio"), m_devicePixelRatio);
    return builder.toString();
}
