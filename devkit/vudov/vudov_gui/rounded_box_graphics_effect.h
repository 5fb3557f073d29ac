#pragma once

#include "vudov_gui/dpi.h"

#include <QGraphicsEffect>
#include <QImage>
#include <QPixmap>

class QWidget;

// Clips a widget to a rounded box (design radius 6) with a thin border; the
// widget is rendered off-screen and only its visible region is copied out.
// The image and the mask are kept between paints and rebuilt on size or DPI
// change.
class RoundedBoxGraphicsEffect : public QGraphicsEffect {
public:
    // Sets itself as the widget's effect; a child of the widget.
    explicit RoundedBoxGraphicsEffect(QWidget *widget);

protected:
    void draw(QPainter *painter) override;

private:
    void buildMask(int radius, double ratio);

    QWidget *m_widget;
    Dpi m_dpi;
    QImage m_image;
    QPixmap m_mask;
};
