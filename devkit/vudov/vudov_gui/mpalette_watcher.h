#pragma once

#include <QObject>

class MPalette;
class QWidget;
class QWindow;

// Keeps a window in step with its kit palette: attaches the palette to the
// window's tree, gives the window the Qt palette derived from it, repaints
// the tree when the palette changes and sets the native frame's theme at
// every show. A child of the widget it watches.
class MPaletteWatcher : public QObject {
public:
    MPaletteWatcher(MPalette *palette, QWidget *widget);
    // With MPalette::of(widget).
    explicit MPaletteWatcher(QWidget *widget);

    void onPaletteChanged();
    // Always false: the event goes on.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_widget;
};

// Switches the window's native title bar to its dark or light form. Only
// Windows has such a switch; elsewhere a window is left as it is, and a null
// window logs a critical line.
void applyWindowFrameTheme(QWindow *window, bool isDark);
