/*
 * Renders the widget into an image, cuts that image with a rounded mask, strokes the border on it
 * and copies the visible part to the painter. The mask is a small pixmap with fixed corners that
 * is stretched to the widget's size, so it depends on radius and pixel ratio but not on that size.
 * draw checks the DPI first, because a change makes both cached pictures useless.
 */
#include "vudov_gui/rounded_box_graphics_effect.h"

#include "vudov_gui/mpalette.h"

#include <QPainter>
#include <QWidget>
#include <qdrawutil.h>

namespace {

constexpr int DesignRadius = 6;

// The widget's rectangle cut, in its own coordinates, by every ancestor up
// to its window.
QRegion visibleRegion(const QWidget *widget)
{
    QRect visible = widget->rect();
    for (const QWidget *w = widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        // For a widget 100 wide at x 80 in a parent 120 wide, the parent's rectangle starts at -80
        // in widget coordinates and ends at 40, so 40 columns stay visible.
        visible &= QRect(widget->mapFrom(parent, QPoint(0, 0)), parent->size());
    }
    return QRegion(visible);
}

} // namespace

RoundedBoxGraphicsEffect::RoundedBoxGraphicsEffect(QWidget *widget)
    : QGraphicsEffect(widget)
    , m_widget(widget)
    , m_dpi(widget)
{
    // The widget takes ownership here, and Qt deletes an effect it had before.
    widget->setGraphicsEffect(this);
}

void RoundedBoxGraphicsEffect::buildMask(int radius, double ratio)
{
    // Ten radii leave a straight stretch between the corners: radius 6 gives a side of 60, and
    // margins of 7 leave 46 in the middle.
    const int side = 10 * radius;
    m_mask = QPixmap(qRound(side * ratio), qRound(side * ratio));
    m_mask.setDevicePixelRatio(ratio);
    m_mask.fill(Qt::transparent);
    QPainter painter(&m_mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // Equals half the border pen set in draw, so the cut edge runs under the middle of the border
    // line.
    const double inset = 0.75 / ratio;
    painter.drawRoundedRect(QRectF(0, 0, side, side).adjusted(inset, inset, -inset, -inset), radius, radius);
}

void RoundedBoxGraphicsEffect::draw(QPainter *painter)
{
    const Dpi dpi(m_widget);
    if (dpi != m_dpi) {
        m_dpi = dpi;
        m_image = QImage();
        m_mask = QPixmap();
    }
    const double ratio = dpi.devicePixelRatio();
    const QSize physical(qRound(m_widget->width() * ratio), qRound(m_widget->height() * ratio));
    if (m_image.size() != physical)
        m_image = QImage(physical, QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(ratio);

    const int radius = dpi.scaled(DesignRadius);
    if (m_mask.isNull())
        buildMask(radius, ratio);

    const QRegion region = visibleRegion(m_widget);
    const QRect whole = m_widget->rect();
    {
        QPainter image(&m_image);
        image.setRenderHint(QPainter::Antialiasing);
        image.setClipRegion(region);
        image.setCompositionMode(QPainter::CompositionMode_Clear);
        image.fillRect(region.boundingRect(), Qt::transparent);
        image.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The painter must end before render, which opens its own on the same image.
        image.end();
        const QPoint offset = region.boundingRect().topLeft();
        m_widget->render(&m_image, offset, region, QWidget::DrawChildren | QWidget::IgnoreMask);

        image.begin(&m_image);
        image.setRenderHint(QPainter::Antialiasing);
        image.setClipRegion(region);
        // Only the rounded box stays.
        image.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        // One more than the radius, so the whole curve lies in the fixed corners and only straight
        // edge is tiled.
        const int margin = radius + 1;
        // The mask is addressed in physical pixels: a margin of 7 at ratio 1.5 becomes 11.
        const int sourceMargin = qRound(margin * ratio);
        qDrawBorderPixmap(&image, whole, QMargins(margin, margin, margin, margin), m_mask,
                          QRect(QPoint(0, 0), m_mask.size()),
                          QMargins(sourceMargin, sourceMargin, sourceMargin, sourceMargin), QTileRules(Qt::RepeatTile));

        image.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const double penWidth = 1.5 / ratio;
        QPen pen(MPalette::of(m_widget)->isDark() ? QColor(255, 255, 255, 96) : QColor(0, 0, 0, 128));
        pen.setWidthF(penWidth);
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::BevelJoin);
        image.setPen(pen);
        image.setBrush(Qt::NoBrush);
        const double half = penWidth / 2;
        image.drawRoundedRect(QRectF(whole).adjusted(half, half, -half, -half), radius, radius);
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const QRect &rect : region) {
        // At ratio 2 the rectangle at (10, 0) sized 50 by 20 is read from (20, 0) sized 100 by 40.
        const QRect source(qRound(rect.x() * ratio), qRound(rect.y() * ratio), qRound(rect.width() * ratio),
                           qRound(rect.height() * ratio));
        painter->drawImage(rect, m_image, source);
    }
    painter->restore();
}
