/*
 * Puts the box into a scroll area and hands that to a new overlay as its hosted widget. popup only
 * finds the window and leaves the rest to popupOver. Until popupOver has run, m_scrollArea is
 * null, which is why the size-following code checks it.
 */
#include "vudov_gui/popup_box.h"

#include "vudov_gui/mpalette_watcher.h"
#include "vudov_gui/mscroll_area.h"
#include "vudov_gui/overlay_widget.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QEvent>

PopupBox::PopupBox(QWidget *parent)
    : QWidget(parent)
{
    new MPaletteWatcher(this);
}

void PopupBox::setFollowsContentSize(bool follows)
{
    m_followsContentSize = follows;
    if (follows && m_scrollArea)
        m_scrollArea->updateGeometry();
}

bool PopupBox::event(QEvent *event)
{
    // A changed layout in the box is passed on through the scroll area, whose parent, the overlay,
    // then places it again.
    if (event->type() == QEvent::LayoutRequest && m_followsContentSize && m_scrollArea)
        m_scrollArea->updateGeometry();
    return QWidget::event(event);
}

void PopupBox::popup()
{
    QWidget *target = window();
    if (target == this)
        target = QApplication::activeWindow();
    if (!target) {
        qCritical("No activeWindow found");
        deleteLater();
        return;
    }
    popupOver(target);
}

void PopupBox::popupOver(QWidget *window)
{
    auto *overlay = new OverlayWidget(window);
    m_scrollArea = new MScrollArea(this, nullptr);
    QPalette transparent = m_scrollArea->viewport()->palette();
    transparent.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::transparent, Qt::SolidPattern));
    m_scrollArea->viewport()->setPalette(transparent);
    // A null point is the overlay's sign for centring.
    const QPoint pos = m_isCentered ? QPoint() : window->mapFromGlobal(QCursor::pos());
    overlay->setHostedWidget(m_scrollArea, pos);
    overlay->setClosesOnClickOutside(true);
    setAutoFillBackground(false);
    connect(this, &QObject::destroyed, overlay, &QObject::deleteLater);
    overlay->show();
}
