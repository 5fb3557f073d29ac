/*
 * Makes a menu row from an icon and a label and keeps it in step with a QAction. A click seen by
 * the watcher reaches onClicked, which announces the trigger and then fires the action; a change
 * of the action runs adjust, which updates enabled state and visibility. layOut runs only at
 * construction and on a new alignment, each time followed by adjust.
 */
#include "vudov_gui/action_widget.h"

#include "vudov_gui/dpi.h"
#include "vudov_gui/impl/action_widget_impl.h"
#include "vudov_gui/mouse_click_watcher.h"
#include "vudov_gui/typography.h"

#include <QAction>
#include <QHBoxLayout>

ActionWidget::ActionWidget(QAction *action, QWidget *parent)
    : QWidget(parent)
    , m_action(action)
    , m_icon(new action_widget_impl::ActionWidgetIcon(action, this))
    , m_label(new action_widget_impl::ActionWidgetLabel(action, this))
{
    setFont(Typography::global().actionWidgetFont());
    auto *watcher = new MouseClickWatcher(this);
    watcher->setHighlightEnabled(true);
    connect(watcher, &MouseClickWatcher::leftButtonClicked, this, &ActionWidget::onClicked);
    setCursor(Qt::PointingHandCursor);
    // m_action is already null when this signal arrives, while the row lives on until the event
    // loop deletes it; the methods below therefore test m_action first.
    connect(action, &QObject::destroyed, this, &QObject::deleteLater);
    connect(action, &QAction::changed, this, &ActionWidget::adjust);
    layOut();
    adjust();
}

void ActionWidget::setAlignment(Qt::Alignment alignment)
{
    if (m_alignment == alignment)
        return;
    m_alignment = alignment;
    layOut();
    adjust();
}

void ActionWidget::layOut()
{
    if (!m_action)
        return;
    // A widget accepts a new layout only when it has none. The icon and label are children of the
    // row, so they outlive the old layout.
    delete layout();
    const Dpi dpi(this);
    setMinimumWidth(dpi.scaled(96));
    if (m_action->isSeparator()) {
        setFixedHeight(dpi.scaled(4));
        return;
    }
    auto *row = new QHBoxLayout(this);
    row->setAlignment(m_alignment);
    // Desktop margins; touch platforms would take 12, 12, 18, 12.
    row->setContentsMargins(dpi.scaled(QMargins(10, 10, 16, 10)));
    row->setSpacing(dpi.scaled(8));
    row->addWidget(m_icon);
    row->addWidget(m_label);
}

void ActionWidget::onClicked()
{
    if (!m_action || !m_action->isEnabled())
        return;
    emit beforeActionTrigger();
    m_action->trigger();
}

void ActionWidget::adjust()
{
    if (!m_action)
        return;
    const bool separator = m_action->isSeparator();
    setEnabled(m_action->isEnabled() && !separator);
    // A row not yet in a menu must not turn into a window of its own.
    if (parentWidget() || !m_action->isVisible())
        setVisible(m_action->isVisible());
    // Without an image the icon still takes up its space in a left-aligned row, which keeps labels
    // in line; a centred row hides it.
    m_icon->setVisible(!separator && !(m_icon->image().isNull() && (m_alignment & Qt::AlignHCenter)));
    m_label->setVisible(!separator);
    if (m_action->toolTip() != m_action->text())
        setToolTip(m_action->toolTip());
    update();
}
