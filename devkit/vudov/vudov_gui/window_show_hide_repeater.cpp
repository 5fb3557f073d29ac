/*
 * Keeps a list of windows in activation order and replays it when the master is shown.
 * WindowActivate moves a window to the end of the list, Show on the master schedules the replay,
 * and Hide on the master hides the others. A flag set from scheduling until the replay ends holds
 * the order still meanwhile.
 */
#include "vudov_gui/window_show_hide_repeater.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

WindowShowHideRepeater::WindowShowHideRepeater(QWidget *master)
    : QObject(master)
    , m_master(master)
{
    m_windows.append(master);
    master->installEventFilter(this);
}

WindowShowHideRepeater *WindowShowHideRepeater::of(QWidget *master)
{
    // Direct children only, so a repeater belonging to a child window is not mistaken for this
    // one.
    if (auto *existing = master->findChild<WindowShowHideRepeater *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new WindowShowHideRepeater(master);
}

void WindowShowHideRepeater::addSlaveWindow(QWidget *slaveWindow)
{
    if (m_windows.contains(slaveWindow)) {
        qCritical("This slaveWindow already added");
        return;
    }
    m_windows.append(slaveWindow);
    slaveWindow->installEventFilter(this);
    // The pointer is only compared here, as the widget part of the object is already destroyed.
    connect(slaveWindow, &QObject::destroyed, this, [this, slaveWindow] { m_windows.removeAll(slaveWindow); });
}

bool WindowShowHideRepeater::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate: {
        auto *window = static_cast<QWidget *>(watched);
        const int index = m_windows.indexOf(window);
        // Activating A in [master, A, B] gives [master, B, A].
        if (!m_raising && index >= 0 && index != m_windows.size() - 1)
            m_windows.move(index, m_windows.size() - 1);
        break;
    }
    case QEvent::Show:
        if (watched == m_master && !m_raising) {
            m_raising = true;
            // Deferred to the event loop so that the master's own show finishes first.
            QTimer::singleShot(0, this, [this] { showAll(); });
        }
        break;
    case QEvent::Hide:
        if (watched == m_master && !m_master->isMinimized()) {
            for (QWidget *window : qAsConst(m_windows))
                if (window != m_master)
                    window->hide();
        }
        break;
    default:
        break;
    }
    return false;
}

void WindowShowHideRepeater::showAll()
{
    // A copy: a window's show handlers may add or drop windows meanwhile.
    const QList<QWidget *> windows = m_windows;
    for (QWidget *window : windows) {
        window->show();
        window->raise();
        window->activateWindow();
    }
    m_raising = false;
}
