#pragma once

#include <QList>
#include <QObject>

class QWidget;

// Ties secondary windows to a master: showing the master shows them all
// again in the order they were last activated (the last one ends on top and
// active); hiding the master, unless it is minimised, hides them. A child of
// the master.
class WindowShowHideRepeater : public QObject {
    Q_OBJECT

public:
    // The master's repeater, created on first use.
    static WindowShowHideRepeater *of(QWidget *master);

    // A window listed already is refused with a critical log line.
    void addSlaveWindow(QWidget *slaveWindow);

    // Never consumes the event.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WindowShowHideRepeater(QWidget *master);
    void showAll();

    QWidget *m_master;
    // The master and the secondary windows, most recently activated last.
    QList<QWidget *> m_windows;
    bool m_raising = false;
};
