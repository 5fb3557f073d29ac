/*
 * Applies a palette to a widget once at construction and again on each change signal. What is
 * applied is looked up with MPalette::of rather than taken from the sender, so the pointer has to
 * be attached first. The event filter repeats only the frame theme step.
 */
#include "vudov_gui/mpalette_watcher.h"

#include "vudov_gui/mpalette.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

MPaletteWatcher::MPaletteWatcher(MPalette *palette, QWidget *widget)
    : QObject(widget)
    , m_widget(widget)
{
    widget->installEventFilter(this);
    palette->attachTo(widget);
    connect(palette, &MPalette::changed, this, [this] { onPaletteChanged(); });
    onPaletteChanged();
}

MPaletteWatcher::MPaletteWatcher(QWidget *widget)
    : MPaletteWatcher(MPalette::of(widget), widget)
{
}

void MPaletteWatcher::onPaletteChanged()
{
    const MPalette *palette = MPalette::of(m_widget);
    m_widget->setPalette(palette->qPalette());
    // The handle is null until the native window exists; the Show filter covers that case.
    if (QWindow *window = m_widget->windowHandle())
        applyWindowFrameTheme(window, palette->isDark());
    const QList<QWidget *> children = m_widget->findChildren<QWidget *>(QString(), Qt::FindChildrenRecursively);
    for (QWidget *child : children)
        child->update();
}

bool MPaletteWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget && event->type() == QEvent::Show) {
        if (QWindow *window = m_widget->windowHandle())
            applyWindowFrameTheme(window, MPalette::of(m_widget)->isDark());
    }
    return false;
}

// The frame's theme is a Windows window-manager feature; this build has no
// such switch, so a window keeps the frame its window manager draws.
void applyWindowFrameTheme(QWindow *window, bool isDark)
{
    Q_UNUSED(isDark)
    if (!window) {
        // Only the null check has an effect here; a valid window is left untouched.
        QMessageLogger(nullptr, 0, nullptr).critical("window argument in NULL");
        return;
    }
}
