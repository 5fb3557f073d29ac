/*
 * Lays a dim layer over a parent and keeps one hosted widget placed on it. A resize of the parent
 * comes in through the event filter, coverParent resizes the layer, and resizeEvent then places
 * the hosted widget from hostedWidgetGeometry. Closing runs as a chain: the Close event closes the
 * hosted widget, Qt deletes it on close, and its destroyed signal leads to the overlay's own
 * deleteLater. Placement and closing share m_hostedWidget, a QPointer that turns null by itself
 * when the widget dies.
 */
#include "vudov_gui/overlay_widget.h"

#include "vudov_gui/dpi.h"
#include "vudov_gui/mbutton.h"
#include "vudov_gui/mouse_click_watcher.h"
#include "vudov_gui/widget_util.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>

OverlayWidget::OverlayWidget(QWidget *parent)
    : QWidget(parent)
    , m_margin(Dpi(this).scaled(20))
{
    m_geometryTimer = new QTimer(this);
    m_geometryTimer->setSingleShot(true);
    // Places the hosted widget once more after it has settled its layout.
    m_geometryTimer->setInterval(10);
    connect(m_geometryTimer, &QTimer::timeout, this, &OverlayWidget::updateHostedWidgetGeometry);
    if (parent)
        parent->installEventFilter(this);
    auto *watcher = new MouseClickWatcher(this);
    connect(watcher, &MouseClickWatcher::leftButtonClicked, this, &OverlayWidget::onClicked);
    coverParent();
    show();
}

OverlayWidget::~OverlayWidget()
{
    // The hosted widget dies with the overlay's children; its destruction
    // must not reach an overlay that is already half gone.
    if (m_hostedWidget)
        disconnect(m_hostedWidget, &QObject::destroyed, this, nullptr);
}

void OverlayWidget::coverParent()
{
    QWidget *parent = parentWidget();
    if (!parent) {
        qCritical("parentWidget == nullptr");
        return;
    }
    QRect geometry(0, 0, parent->width(), parent->height());
    if (auto *window = qobject_cast<QMainWindow *>(parent)) {
        if (QWidget *central = window->centralWidget())
            geometry = central->geometry();
    }
    setGeometry(geometry);
}

void OverlayWidget::setHostedWidget(QWidget *widget, const QPoint &pos)
{
    if (m_hostedWidget) {
        // Without this disconnect the delete would run onHostedWidgetDestroyed and take the
        // overlay down while it is being given a new widget.
        disconnect(m_hostedWidget, &QObject::destroyed, this, nullptr);
        delete m_hostedWidget.data();
    }
    m_hostedWidget = widget;
    m_hostedWidgetPos = pos;
    if (!widget)
        return;
    widget->setParent(this);
    widget->setAttribute(Qt::WA_DeleteOnClose);
    setFocusProxy(widget);
    connect(widget, &QObject::destroyed, this, &OverlayWidget::onHostedWidgetDestroyed);
    widget->setGeometry(hostedWidgetGeometry());
    widget->show();
}

void OverlayWidget::onHostedWidgetDestroyed()
{
    // The QPointer is already null when destroyed is emitted, so the Close event does not call
    // into the dying widget.
    close();
    // Nothing is left to show: the overlay goes too, and with it its filter
    // on the parent.
    deleteLater();
}

void OverlayWidget::setMaximizedForced(bool value)
{
    if (m_isMaximizedForced == value)
        return;
    m_isMaximizedForced = value;
    updateHostedWidgetGeometry();
}

void OverlayWidget::setButtonVisible(bool visible)
{
    if (auto *button = findChild<MButton *>(QString(), Qt::FindDirectChildrenOnly))
        button->setVisible(visible);
}

QRect OverlayWidget::hostedWidgetGeometry()
{
    if (!m_hostedWidget)
        return QRect();
    // Unless forced, only the width decides: with a margin of 20 and a minimum hint of 300, a
    // layer 340 wide keeps its margins and one 339 wide is filled.
    const bool maximized = m_isMaximizedForced || width() < m_hostedWidget->minimumSizeHint().width() + 2 * m_margin;
    if (maximized != m_isHostedWidgetCurrentlyMaximized) {
        // Stored before the signal, so a slot that asks for the geometry again sees the new state
        // and causes no second signal.
        m_isHostedWidgetCurrentlyMaximized = maximized;
        emit hostedWidgetCurrentlyMaximizedChanged(maximized);
    }
    if (maximized)
        return QRect(0, 0, width(), height());
    const QSize hint = m_hostedWidget->sizeHint();
    // A layer 500 wide with margin 20 leaves 460, so a hint of 600 becomes 460; a height that
    // depends on the width is asked for that reduced width.
    const int w = qMin(hint.width(), qMax(0, width() - 2 * m_margin));
    int h = m_hostedWidget->hasHeightForWidth() ? m_hostedWidget->heightForWidth(w) : hint.height();
    h = qMin(h, qMax(0, height() - 2 * m_margin));
    int x;
    int y;
    if (m_hostedWidgetPos.isNull()) {
        x = (width() - w) / 2;
        y = (height() - h) / 2;
    } else {
        // In a layer 500 wide with margin 20, a widget 200 wide asked for at x 400 would end at
        // 600, past 480, and is moved back to 280.
        x = qMax(m_hostedWidgetPos.x(), m_margin);
        if (x + w > width() - m_margin)
            x = width() - m_margin - w;
        y = qMax(m_hostedWidgetPos.y(), m_margin);
        if (y + h > height() - m_margin)
            y = height() - m_margin - h;
    }
    return QRect(x, y, w, h);
}

void OverlayWidget::updateHostedWidgetGeometry()
{
    if (m_hostedWidget)
        m_hostedWidget->setGeometry(hostedWidgetGeometry());
}

bool OverlayWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        coverParent();
    return QWidget::eventFilter(watched, event);
}

bool OverlayWidget::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Back)
            m_isEscapePressed = true;
        // Key presses the hosted widget leaves unhandled end here and do not reach the widgets
        // below the overlay.
        return true;
    }
    case QEvent::KeyRelease: {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (keyEvent->key() == Qt::Key_Escape || keyEvent->key() == Qt::Key_Back) {
            // The release closes only after a press seen here, so an Escape pressed before the
            // overlay had focus does nothing. A held key repeats press and release; the repeated
            // releases are passed over and the final one closes.
            const bool closes = m_isEscapePressed && !keyEvent->isAutoRepeat();
            m_isEscapePressed = false;
            if (closes && m_closesOnEscape)
                close();
        }
        return true;
    }
    case QEvent::Show:
        if (m_hostedWidget)
            m_hostedWidget->setFocus(Qt::ActiveWindowFocusReason);
        else
            setFocus(Qt::ActiveWindowFocusReason);
        return true;
    case QEvent::LayoutRequest:
        updateHostedWidgetGeometry();
        return true;
    case QEvent::Close:
        // Closing the overlay closes what it hosts; the hosted widget deletes
        // itself and its destruction deletes the overlay.
        if (m_hostedWidget)
            m_hostedWidget->close();
        return QWidget::event(event);
    default:
        return QWidget::event(event);
    }
}

void OverlayWidget::onClicked(QPoint pos)
{
    if (!m_closesOnClickOutside)
        return;
    if (rect().contains(pos) && !(m_hostedWidget && m_hostedWidget->geometry().contains(pos)))
        close();
}

void OverlayWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor dim(Qt::black);
    dim.setAlpha(128);
    painter.fillRect(rect(), dim);
}

void OverlayWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateHostedWidgetGeometry();
    // Each resize restarts the single-shot timer, so a quick run of resizes ends in one late
    // placement.
    if (m_geometryTimer)
        m_geometryTimer->start();
}

bool OverlayWidget::focusNextPrevChild(bool next)
{
    QWidget *target = this;
    if (m_hostedWidget) {
        target = m_hostedWidget;
        for (QWidget *child : m_hostedWidget->findChildren<QWidget *>()) {
            // Matches by class name through the meta-object, so the type itself need not be known
            // here.
            if (child->qt_metacast("ToolWidget")) {
                target = child;
                break;
            }
        }
        if (auto *area = qobject_cast<QScrollArea *>(target)) {
            if (area->widget())
                target = area->widget();
        }
    }
    if (QWidget *widget = WidgetUtil::nextFocusWidget(target, nullptr, next, true))
        widget->setFocus(Qt::TabFocusReason);
    // True even when no widget was found: Tab counts as handled and goes no further up.
    return true;
}
