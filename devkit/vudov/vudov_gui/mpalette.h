#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPalette>
#include <QVector>

class QFont;
class QPainter;

// The kit's colours, computed once from a base colour, with the QPalette
// that plain Qt widgets get, and the colour functions the drawers share.
// MPalette::of finds the palette for any object.
class MPalette : public QObject {
    Q_OBJECT

public:
    explicit MPalette(QObject *parent = nullptr);

    static MPalette *defaultPalette();
    // The palette of the nearest object on the parent chain (the object
    // itself first) that has an MPalettePointer as a direct child; else the
    // default palette. Never null.
    static MPalette *of(const QObject *object);
    // Makes this palette the one of the target and everything below it.
    void attachTo(QObject *target);

    static constexpr int ShadeCount = 10;
    static constexpr int TextCount = 6;

    const QColor &base() const { return m_base; }
    // Level 0 … 9, white first, closer to the base colour further up.
    const QColor &shade(int level) const { return m_shades[level]; }
    // Contrast level 0 … 5; a level out of range logs a critical line and
    // is clamped.
    const QColor &text(int contrastLevel) const;
    const QColor &accent() const { return m_accent; }
    const QColor &accentDark() const { return m_accentDark; }
    const QColor &shadow() const { return m_shadow; }
    const QColor &shadowLight() const { return m_shadowLight; }
    const QColor &link() const { return m_link; }
    const QColor &linkVisited() const { return m_linkVisited; }
    const QColor &accentTranslucent() const { return m_accentTranslucent; }
    const QColor &frameLine() const { return m_frameLine; }
    const QColor &dim() const { return m_dim; }
    const QColor &blue() const { return m_blue; }
    const QColor &green() const { return m_green; }
    const QColor &indigo() const { return m_indigo; }
    const QColor &orange() const { return m_orange; }
    const QColor &pink() const { return m_pink; }
    const QColor &purple() const { return m_purple; }
    const QColor &red() const { return m_red; }
    const QColor &teal() const { return m_teal; }
    const QColor &yellow() const { return m_yellow; }
    const QColor &magenta() const { return m_magenta; }
    const QColor &gray() const { return m_gray; }
    const QColor &gray2() const { return m_gray2; }
    const QColor &gray3() const { return m_gray3; }
    const QColor &gray4() const { return m_gray4; }
    const QColor &gray5() const { return m_gray5; }
    const QColor &gray6() const { return m_gray6; }
    bool isDark() const { return m_isDark; }
    const QPalette &qPalette() const { return m_qPalette; }

    // Source-over, the first colour at the bottom; empty: invalid colour.
    static QColor compose(const QVector<QColor> &colors);
    // Opaque mean of the 8-bit channels; empty: invalid colour.
    static QColor average(const QVector<QColor> &colors);
    static QColor stateColor(const QColor &color, bool enabled, bool hovered, bool pressed);
    static QColor greyed(const QColor &color, bool dark);
    static QColor inverted(const QColor &color);
    // Mean of the 8-bit channels above 128.
    static bool isLight(QRgb rgba);
    // The integer mean of the 8-bit red, green and blue.
    static int greyValue(QRgb rgba);
    // One-device-pixel lines along the viewport's edges: bit 1 top, 2 left,
    // 4 right, 8 bottom.
    static void drawFrameLines(const QColor &color, int edges, QPainter *painter);
    static void drawFrame(const QColor &color, QPainter *painter);
    // The text in one line; an empty text gives a null image.
    static QImage renderText(const QString &text, const QFont &font, const QColor &color, double devicePixelRatio);

signals:
    void changed();

private:
    void updateRoles(const QColor &baseColor);
    void updateQPalette();

    QColor m_base;
    QColor m_shades[ShadeCount];
    QColor m_texts[TextCount];
    QColor m_accent;
    QColor m_accentDark;
    QColor m_shadow;
    QColor m_shadowLight;
    QColor m_link;
    QColor m_linkVisited;
    QColor m_accentTranslucent;
    QColor m_frameLine;
    QColor m_dim;
    QColor m_blue;
    QColor m_green;
    QColor m_indigo;
    QColor m_orange;
    QColor m_pink;
    QColor m_purple;
    QColor m_red;
    QColor m_teal;
    QColor m_yellow;
    QColor m_magenta;
    QColor m_gray;
    QColor m_gray2;
    QColor m_gray3;
    QColor m_gray4;
    QColor m_gray5;
    QColor m_gray6;
    bool m_isDark = false;
    QPalette m_qPalette;
};
