/*
 * Stacks menu rows in a column and paints hairlines and separator bands behind them; a second
 * widget shows a centred title. Rows enter through addWidget, and painting walks the layout again,
 * so row order and separators follow whatever the layout holds at that moment.
 */
#include "vudov_gui/impl/mmenu_impl.h"

#include "vudov_gui/action_widget.h"
#include "vudov_gui/dpi.h"
#include "vudov_gui/mlabel.h"
#include "vudov_gui/mpalette.h"

#include <QAction>
#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace mmenu_impl {

MMenuSection::MMenuSection(QWidget *parent)
    : PopupBoxSection(parent)
{
    setMinimumWidth(Dpi(this).scaled(140));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void MMenuSection::addWidget(QWidget *widget)
{
    auto *column = qobject_cast<QVBoxLayout *>(layout());
    if (!column) {
        qCritical("QVBoxLayout expected");
        return;
    }
    widget->setParent(this);
    // Taking the widget out first means a row that is added twice moves to the end instead of
    // filling two layout slots.
    column->removeWidget(widget);
    column->addWidget(widget);
}

void MMenuSection::paintEvent(QPaintEvent *event)
{
    PopupBoxSection::paintEvent(event);
    QLayout *column = layout();
    if (!column)
        return;
    const QColor color = QColor::fromRgba(MPalette::of(this)->isDark() ? 0x20FFFFFF : 0x18000000);
    QPainter painter(this);
    // The pen is one device pixel wide: at a ratio of 2 it is 0.5 logical units. Hidden rows are
    // skipped below, so they leave no stray line.
    painter.setPen(QPen(color, 1.0 / devicePixelRatioF()));
    for (int i = 0; i < column->count(); ++i) {
        QWidget *row = column->itemAt(i)->widget();
        if (!row || !row->isVisible())
            continue;
        const QRect geometry = row->geometry();
        auto *actionRow = qobject_cast<ActionWidget *>(row);
        if (actionRow && actionRow->action() && actionRow->action()->isSeparator())
            painter.fillRect(geometry, color);
        else
            painter.drawLine(QPointF(geometry.left(), geometry.top()), QPointF(geometry.right(), geometry.top()));
    }
}

MMenuTitleWidget::MMenuTitleWidget(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    auto *label = new MLabel(title, this);
    label->setElided(true);
    label->setContrastLevel(1);
    layout->addWidget(label, 0, Qt::AlignCenter);
}

} // namespace mmenu_impl
