#pragma once

#include <QImage>

class QStyle;
class QWidget;

namespace style_gallery {

// A window of standard widgets and kit labels, one column enabled and one
// disabled, every widget under the given style (which must outlive it).
QWidget *create(QStyle *style);
// The window rendered at the device pixel ratio, with its menu bar's first
// menu open below the bar.
QImage render(QWidget *gallery, double devicePixelRatio);

} // namespace style_gallery
