#pragma once

#include <QColor>
#include <QScrollBar>

// A scroll bar that draws only a slim rounded handle over a transparent
// background, wider and more opaque under the pointer. It keeps its scroll
// area's viewport at the area's full size, so content runs under the bars.
class MScrollBar : public QScrollBar {
public:
    MScrollBar(Qt::Orientation orientation, QWidget *parent);

    void updateStyleSheet();
    // The handle in the bar's coordinates; empty when there is nothing to
    // scroll.
    QRectF handleRect() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_isHovered = false;
    // Replaces the automatic handle colour when valid.
    QColor m_color;
    double m_opacity = 0.2;
};
