/*
 * Checks SVG bytes once when they are loaded and parses them again for each image. load goes
 * through fromFile and fromFile through fromData, so a document from any of them has passed the
 * same check. Both toImage forms end in the one that takes physical pixels, and toIcon builds on
 * that as well.
 */
#include "vudov_gui/svg_icon.h"

#include "vudov_core/file_util.h"
#include "vudov_gui/color_adjustment.h"
#include "vudov_gui/dpi.h"
#include "vudov_gui/mpalette.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QtDebug>

namespace {

const int IconSide = 32;

} // namespace

SvgIcon::SvgIcon(const QByteArray &data)
    : m_data(data)
{
}

SvgIcon SvgIcon::fromFile(const QString &path)
{
    QByteArray bytes;
    if (!FileUtil::readAll(path, &bytes)) {
        qCritical() << "Cannot read svg file:" << path;
        return SvgIcon();
    }
    return fromData(bytes);
}

SvgIcon SvgIcon::fromData(const QByteArray &data)
{
    QSvgRenderer renderer(data);
    if (!renderer.isValid()) {
        qCritical() << "Invaid svg data";
        return SvgIcon();
    }
    return SvgIcon(data);
}

bool SvgIcon::load(const QString &path)
{
    const SvgIcon icon = fromFile(path);
    // The member is assigned only after the new document proved valid, so a failed load keeps the
    // old one.
    if (icon.isNull())
        return false;
    m_data = icon.m_data;
    return true;
}

QImage SvgIcon::toImage(const QSize &size, Qt::AspectRatioMode mode) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the early return below hands this one out as it is.
    image.fill(0);
    QPainter painter(&image);
    QSvgRenderer renderer(m_data);
    if (!renderer.isValid()) {
        qCritical() << "Cannot render svg. Blank QImage will be returned.";
        return image;
    }
    renderer.setAspectRatioMode(mode);
    renderer.render(&painter);
    return image;
}

QImage SvgIcon::toImage(const QSizeF &designSize, const Dpi &dpi, Qt::AspectRatioMode mode) const
{
    const QSizeF scaled = dpi.scaled(designSize) * dpi.devicePixelRatio();
    QImage image = toImage(QSize(qRound(scaled.width()), qRound(scaled.height())), mode);
    image.setDevicePixelRatio(dpi.devicePixelRatio());
    return image;
}

QIcon SvgIcon::toIcon(const MPalette &palette) const
{
    if (isNull())
        return QIcon();
    // At a ratio of 1.5 the side of 32 becomes 48 pixels.
    const int side = qRound(IconSide * qApp->devicePixelRatio());
    const QImage image = toImage(QSize(side, side), Qt::IgnoreAspectRatio);
    if (image.isNull())
        return QIcon();
    QIcon icon;
    if (image.isGrayscale()) {
        // No Normal pixmap is added in this branch; QIcon falls back to the Active one for that
        // mode.
        icon.addPixmap(QPixmap::fromImage(ColorAdjustment(0, 0, 0, palette.text(0)).apply(image)), QIcon::Active,
                       QIcon::Off);
        icon.addPixmap(QPixmap::fromImage(ColorAdjustment(0, 0, 0, palette.text(2)).apply(image)), QIcon::Disabled,
                       QIcon::Off);
    } else {
        icon.addPixmap(QPixmap::fromImage(image), QIcon::Normal, QIcon::Off);
    }
    return icon;
}
