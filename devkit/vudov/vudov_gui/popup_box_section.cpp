/*
 * Fills a panel with a palette shade, while the effect created in the constructor cuts the corners
 * and draws the border.
 */
#include "vudov_gui/popup_box_section.h"

#include "vudov_gui/mpalette.h"
#include "vudov_gui/mpalette_watcher.h"
#include "vudov_gui/rounded_box_graphics_effect.h"

#include <QPaintEvent>
#include <QPainter>

PopupBoxSection::PopupBoxSection(QWidget *parent)
    : QWidget(parent)
{
    new MPaletteWatcher(this);
    new RoundedBoxGraphicsEffect(this);
}

void PopupBoxSection::paintEvent(QPaintEvent *event)
{
    const MPalette *palette = MPalette::of(this);
    const QColor &fill = palette->shade(palette->isDark() ? 3 : 0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the exposed parts are filled, so a small update stays cheap.
    for (const QRect &rect : event->region())
        painter.fillRect(rect, fill);
}
