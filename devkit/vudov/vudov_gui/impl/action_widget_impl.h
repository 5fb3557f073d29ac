#pragma once

#include "vudov_gui/mlabel.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class QAction;

namespace action_widget_impl {

// The row's icon: the action's icon tinted for the palette, or the radio
// figure for a checkable action.
class ActionWidgetIcon : public QWidget {
public:
    ActionWidgetIcon(QAction *action, QWidget *parent);

    QImage image() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QAction> m_action;
};

// The row's elided text, red for a destructive action.
class ActionWidgetLabel : public MLabel {
    Q_OBJECT

public:
    ActionWidgetLabel(QAction *action, QWidget *parent);

public slots:
    void refresh();

private:
    QPointer<QAction> m_action;
};

} // namespace action_widget_impl
