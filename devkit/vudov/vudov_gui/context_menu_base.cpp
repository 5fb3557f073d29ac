/*
 * Stores the requested position and opens the menu there from a zero-length timer.
 */
#include "vudov_gui/context_menu_base.h"

#include <QCursor>
#include <QTimer>

ContextMenuBase::ContextMenuBase(QWidget *parent)
    : QMenu(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

void ContextMenuBase::popup()
{
    popup(QCursor::pos());
}

void ContextMenuBase::popup(QPoint pos)
{
    m_popupPos = pos;
    QTimer::singleShot(0, Qt::PreciseTimer, this, &ContextMenuBase::popupByTimer);
}

void ContextMenuBase::popupByTimer()
{
    // The qualifier matters: the popup of this class would only start the timer again.
    QMenu::popup(m_popupPos);
}
