#pragma once

#include <QPointer>
#include <QWidget>

class QAction;

namespace action_widget_impl {
class ActionWidgetIcon;
class ActionWidgetLabel;
} // namespace action_widget_impl

// One clickable menu row for an action: an icon (the radio figure for a
// checkable action) and an elided label. A separator action gives a thin
// band. The row never owns the action and goes when the action does.
class ActionWidget : public QWidget {
    Q_OBJECT

public:
    ActionWidget(QAction *action, QWidget *parent = nullptr);

    QAction *action() const { return m_action; }
    action_widget_impl::ActionWidgetIcon *icon() const { return m_icon; }
    action_widget_impl::ActionWidgetLabel *label() const { return m_label; }
    void setAlignment(Qt::Alignment alignment);

signals:
    void beforeActionTrigger();

public slots:
    void onClicked();
    void adjust();

private:
    void layOut();

    QPointer<QAction> m_action;
    action_widget_impl::ActionWidgetIcon *m_icon;
    action_widget_impl::ActionWidgetLabel *m_label;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};
