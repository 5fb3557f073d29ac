#pragma once

#include "vudov_gui/mstyle.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QScopedPointer>
#include <QStyleFactory>
#include <QVector>

#include <functional>

namespace style_test {

// The kit's style over Fusion, so that nothing depends on the desktop theme.
inline MStyle *createStyle()
{
    return MStyle::create(QStyleFactory::create(QStringLiteral("Fusion")));
}

inline QImage canvas(const QSize &size, const QColor &fill = Qt::white)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

// A white canvas painted by the function.
inline QImage painted(const QSize &size, const std::function<void(QPainter *)> &paint)
{
    QImage image = canvas(size);
    QPainter painter(&image);
    paint(&painter);
    painter.end();
    return image;
}

// The colours filled one over the other on white, as a painter puts them.
inline QColor layered(const QVector<QColor> &colors)
{
    QImage image = canvas(QSize(1, 1));
    QPainter painter(&image);
    for (const QColor &color : colors)
        painter.fillRect(image.rect(), color);
    painter.end();
    return image.pixelColor(0, 0);
}

inline QColor overWhite(const QColor &color)
{
    return layered({color});
}

inline bool near(const QColor &a, const QColor &b, int tolerance = 2)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance && qAbs(a.alpha() - b.alpha()) <= tolerance;
}

inline bool isBlue(const QColor &c)
{
    return c.blue() > 200 && c.red() < 120;
}

inline bool isWhite(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != 0xffffffff)
                return false;
    return true;
}

// Columns holding a pixel darker than the threshold.
inline QVector<int> inkColumns(const QImage &image, int threshold = 160)
{
    QVector<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < threshold) {
                columns << x;
                break;
            }
        }
    }
    return columns;
}

// What the CTest entry asked for (read by Qt at start).
inline int expectedDpi()
{
    return qEnvironmentVariableIsSet("QT_FONT_DPI") ? qEnvironmentVariableIntValue("QT_FONT_DPI") : 96;
}

inline double expectedRatio()
{
    bool ok = false;
    const double ratio = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok ? ratio : 1.0;
}

} // namespace style_test

// QCOMPARE of colours prints their names.
#define COMPARE_NEAR(actual, expected) \
    QVERIFY2( \
        style_test::near(actual, expected), \
        qPrintable(QStringLiteral("%1 != %2").arg((actual).name(QColor::HexArgb), (expected).name(QColor::HexArgb))))
