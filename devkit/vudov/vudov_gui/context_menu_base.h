#pragma once

#include <QMenu>
#include <QPoint>

// A native menu that opens one event-loop turn after popup is called, at
// the cursor or at the given global point, and deletes itself on close.
class ContextMenuBase : public QMenu {
    Q_OBJECT

public:
    explicit ContextMenuBase(QWidget *parent = nullptr);

public slots:
    void popup();
    void popup(QPoint pos);
    void popupByTimer();

private:
    QPoint m_popupPos;
};
