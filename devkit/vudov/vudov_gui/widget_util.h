#pragma once

class QObject;
class QWidget;

// Helpers that act on whole windows and on the focus chain.
namespace WidgetUtil {

// Shows, raises and activates the window, lifting a minimised state.
void showAndActivate(QWidget *window);
// Hides a visible, not minimised window; shows and activates any other.
void toggleVisibility(QWidget *window);
// The window of the first widget among the object and its ancestors; null
// when there is none.
QWidget *windowOf(QObject *object);
// The next (or previous) widget inside root that takes focus and is visible
// and enabled, starting after start (root's focus widget, or root, when
// null). With wrap, a miss gives the far end of the chain the other way.
QWidget *nextFocusWidget(QWidget *root, QWidget *start, bool forward, bool wrap);

} // namespace WidgetUtil
