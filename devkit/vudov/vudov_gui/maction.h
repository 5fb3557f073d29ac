#pragma once

#include "vudov_gui/svg_icon.h"

#include <QAction>

// The kit's action: keeps an SVG icon and renders its QIcon from it with the
// palette of the moment, again on every palette change.
class MAction : public QAction {
    Q_OBJECT

public:
    MAction(const SvgIcon &icon, const QString &text, QObject *parent);
    MAction(const QString &text, QObject *parent);

    // An icon equal to the stored one changes nothing.
    void setSvgIcon(const SvgIcon &icon);

    // The SVG icon of an MAction; an empty one for any other object.
    static const SvgIcon &svgIconOf(const QObject *action);
    // False for any object but a destructive MAction.
    static bool isDestructive(const QObject *action);
    // The action's icon at size x ratio physical pixels, with that device
    // pixel ratio; null when the action has none.
    static QImage iconImage(const QObject *action, QSize size, double devicePixelRatio);

private:
    void renderIcon();

    SvgIcon m_svgIcon;
    // Action widgets show such an action's text in red.
    bool m_destructive = false;
};
