/*
 * Shows, hides and looks up whole windows, and finds the neighbouring widget that can take focus.
 * The focus search follows Qt's circular focus chain until it leaves the root or returns to its
 * start; wrapping repeats the walk in the opposite direction. No state is kept between calls.
 */
#include "vudov_gui/widget_util.h"

#include <QWidget>

namespace {

bool takesFocus(const QWidget *widget)
{
    return widget->focusPolicy() != Qt::NoFocus && widget->testAttribute(Qt::WA_WState_Visible) && widget->isEnabled();
}

// Walks the chain from start while it stays inside root; the first
// qualifying widget, or the last one passed when last is true.
QWidget *searchChain(QWidget *root, QWidget *start, bool forward, bool last)
{
    QWidget *found = nullptr;
    QWidget *widget = forward ? start->nextInFocusChain() : start->previousInFocusChain();
    // A widget is not its own ancestor, so reaching root ends the walk too.
    while (widget && widget != start && root->isAncestorOf(widget)) {
        if (takesFocus(widget)) {
            if (!last)
                return widget;
            found = widget;
        }
        widget = forward ? widget->nextInFocusChain() : widget->previousInFocusChain();
    }
    return found;
}

} // namespace

void WidgetUtil::showAndActivate(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
}

void WidgetUtil::toggleVisibility(QWidget *window)
{
    if (window->isVisible() && !window->isMinimized())
        window->hide();
    else
        showAndActivate(window);
}

QWidget *WidgetUtil::windowOf(QObject *object)
{
    for (QObject *o = object; o; o = o->parent()) {
        if (o->isWidgetType())
            return static_cast<QWidget *>(o)->window();
    }
    return nullptr;
}

QWidget *WidgetUtil::nextFocusWidget(QWidget *root, QWidget *start, bool forward, bool wrap)
{
    if (!start)
        start = root->focusWidget() ? root->focusWidget() : root;
    if (QWidget *widget = searchChain(root, start, forward, false))
        return widget;
    // With A, B and C in root and start at C, going forward finds nothing; the backward walk
    // passes B, then A, and returns A as its last hit.
    if (wrap)
        return searchChain(root, start, !forward, true);
    return nullptr;
}
