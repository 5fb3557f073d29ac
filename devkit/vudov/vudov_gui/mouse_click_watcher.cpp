/*
 * Keeps three states for one widget, seen through an event filter: pointer over it, left button
 * down, right button down. Hover is tracked even while the widget is disabled; presses and
 * releases are handled only while it is enabled, and are then consumed, so the widget's own
 * handlers don't get them. Each state change is stored and the highlight recomputed before the
 * signal goes out, so a slot reads the new state. The highlight itself is drawn when a paint event
 * passes through the filter.
 */
#include "vudov_gui/mouse_click_watcher.h"

#include "vudov_gui/mpalette.h"

#include <QEvent>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

MouseClickWatcher::MouseClickWatcher(QWidget *widget)
    : QObject(widget)
    , m_widget(widget)
{
    widget->setAttribute(Qt::WA_Hover);
    widget->installEventFilter(this);
}

MouseClickWatcher::~MouseClickWatcher()
{
    // QWidget deletes its children in its own destructor, so the widget can still be called here
    // when its end is what deletes the watcher.
    m_widget->setAttribute(Qt::WA_Hover, false);
    m_widget->removeEventFilter(this);
}

void MouseClickWatcher::setHighlightEnabled(bool enabled)
{
    if (enabled == m_isHighlightEnabled)
        return;
    m_isHighlightEnabled = enabled;
    m_widget->update();
}

void MouseClickWatcher::refreshHighlight()
{
    QColor color = Qt::transparent;
    if (m_widget->isEnabled()) {
        // Hover and left press each add one layer of alpha 16; both together give about 31, as 16
        // + 16 * (1 - 16/255). The right button adds none.
        const QColor layer = MPalette::of(this)->isDark() ? QColor(255, 255, 255, 16) : QColor(0, 0, 0, 16);
        if (m_isUnderMouse)
            color = MPalette::compose({color, layer});
        if (m_isLeftButtonPressed)
            color = MPalette::compose({color, layer});
    }
    if (color == m_highlightColor)
        return;
    m_highlightColor = color;
    if (m_isHighlightEnabled)
        m_widget->update();
}

void MouseClickWatcher::setUnderMouse(bool under)
{
    if (under == m_isUnderMouse)
        return;
    m_isUnderMouse = under;
    refreshHighlight();
    emit underMouseChanged(under);
}

bool MouseClickWatcher::onPress(QMouseEvent *event)
{
    // Mouse events that Qt makes from touch are swallowed without changing the button state.
    if (event->source() == Qt::MouseEventSynthesizedByQt) {
        refreshHighlight();
        return true;
    }
    if (event->button() == Qt::LeftButton && !m_isLeftButtonPressed) {
        m_isLeftButtonPressed = true;
        refreshHighlight();
        emit leftButtonPressedChanged(true);
        if (m_emitsLeftClickOnPress)
            emit leftButtonClicked(event->pos());
    } else if (event->button() == Qt::RightButton && !m_isRightButtonPressed) {
        m_isRightButtonPressed = true;
        refreshHighlight();
        emit rightButtonPressedChanged(true);
        if (m_emitsRightClickOnPress)
            emit rightButtonClicked(event->pos());
    }
    refreshHighlight();
    return true;
}

bool MouseClickWatcher::onRelease(QMouseEvent *event)
{
    if (event->source() == Qt::MouseEventSynthesizedByQt)
        return true;
    // A click needs the release inside the widget: pressed at (5, 5) and let go at (-1, 5), the
    // button only reports that it is up.
    const bool inside = m_widget->rect().contains(event->pos());
    if (event->button() == Qt::LeftButton && m_isLeftButtonPressed) {
        m_isLeftButtonPressed = false;
        refreshHighlight();
        emit leftButtonPressedChanged(false);
        if (inside && !m_emitsLeftClickOnPress && !m_isTapAndHoldStarted)
            emit leftButtonClicked(event->pos());
    } else if (event->button() == Qt::RightButton && m_isRightButtonPressed) {
        m_isRightButtonPressed = false;
        refreshHighlight();
        emit rightButtonPressedChanged(false);
        if (inside && !m_emitsRightClickOnPress)
            emit rightButtonClicked(event->pos());
    }
    refreshHighlight();
    return true;
}

bool MouseClickWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_widget)
        return false;
    switch (event->type()) {
    case QEvent::EnabledChange:
        refreshHighlight();
        return false;
    case QEvent::HoverEnter:
        setUnderMouse(true);
        return true;
    case QEvent::HoverLeave:
        setUnderMouse(false);
        return true;
    case QEvent::HoverMove:
        setUnderMouse(m_widget->rect().contains(static_cast<QHoverEvent *>(event)->posF().toPoint()));
        return true;
    default:
        break;
    }
    if (!m_widget->isEnabled())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return onPress(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonRelease:
        return onRelease(static_cast<QMouseEvent *>(event));
    case QEvent::Paint:
        // The filter runs before the widget's paintEvent, and returning false lets that draw over
        // the highlight.
        if (m_isHighlightEnabled) {
            QPainter painter(m_widget);
            painter.fillRect(m_widget->rect(), m_highlightColor);
        }
        return false;
    default:
        return false;
    }
}
