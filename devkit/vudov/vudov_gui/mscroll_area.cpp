/*
 * Wraps a content widget and answers layout questions by asking that widget, falling back to the
 * base class or to no minimum when there is none. A layout request reaching the viewport makes the
 * parent layout ask again.
 */
#include "vudov_gui/mscroll_area.h"

#include "vudov_gui/mscroll_bar.h"

#include <QEvent>

MScrollArea::MScrollArea(QWidget *widget, QWidget *parent)
    : QScrollArea(parent)
{
    setWidget(widget);
    setFrameStyle(0);
    setVerticalScrollBar(new MScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new MScrollBar(Qt::Horizontal, this));
    setWidgetResizable(true);
}

void MScrollArea::setWidget(QWidget *widget)
{
    if (QWidget *old = QScrollArea::widget()) {
        // Has to come before the base call, because QScrollArea deletes the widget it replaces.
        disconnect(old, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
        setWindowTitle(QString());
    }
    QScrollArea::setWidget(widget);
    if (widget) {
        connect(widget, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
        // The signal reports only later changes, so the current title is copied once.
        setWindowTitle(widget->windowTitle());
    }
}

QSize MScrollArea::sizeHint() const
{
    return widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
}

QSize MScrollArea::minimumSizeHint() const
{
    // An invalid size tells the layout that there is no minimum.
    return widget() ? widget()->minimumSizeHint() : QSize(-1, -1);
}

int MScrollArea::heightForWidth(int w) const
{
    return widget() ? widget()->heightForWidth(w) : QWidget::heightForWidth(w);
}

bool MScrollArea::hasHeightForWidth() const
{
    return widget() ? widget()->hasHeightForWidth() : QWidget::hasHeightForWidth();
}

bool MScrollArea::viewportEvent(QEvent *event)
{
    // The content's preferred size changed, and with it the area's.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QAbstractScrollArea::viewportEvent(event);
}
