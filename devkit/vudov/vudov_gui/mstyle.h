#pragma once

#include <QProxyStyle>

// The control panel's application style: the kit's drawers paint the
// elements it restyles, everything else is the base style's.
class MStyle : public QProxyStyle {
    Q_OBJECT

public:
    // A new style over the base style, which it owns from then on.
    static MStyle *create(QStyle *baseStyle);

protected:
    explicit MStyle(QStyle *baseStyle);
};
