/*
 * Declares the style that sends painting to a set of drawers it owns and answers geometry,
 * metrics, hints and icons itself. The overrides are the entry points Qt calls, and the private
 * lookups choose a drawer for the drawing ones. What neither a drawer nor an override handles goes
 * on to QProxyStyle.
 */
#pragma once

#include "vudov_gui/mstyle.h"

#include <QIcon>
#include <QVector>

#include <initializer_list>

class MPalette;
class QStyleOptionSlider;

namespace mstyle_impl {

// A forward declaration is enough, as this header holds drawers only by pointer.
class StyleDrawer;

class MStyleImpl : public MStyle {
    Q_OBJECT

public:
    // The base style goes to MStyle, and the drawers are then built on what baseStyle() returns.
    explicit MStyleImpl(QStyle *baseStyle);
    ~MStyleImpl() override;

    void polish(QWidget *widget) override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option, const QPoint &pos,
                                     const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;

private:
    // The three lookups return a pointer that the table still owns, or null when no drawer claims
    // the value, which tells the caller to fall back.
    StyleDrawer *complexControlDrawer(ComplexControl control) const;
    StyleDrawer *controlElementDrawer(ControlElement element) const;
    StyleDrawer *primitiveElementDrawer(PrimitiveElement element) const;
    void drawArrow(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                   const QWidget *widget) const;
    // Works on the icon passed in and needs no style state, so it is static.
    static void addIconPixmap(QIcon &icon, const QImage &image, const QColor &foreground, const QColor &background,
                              QIcon::Mode mode, std::initializer_list<QIcon::State> states);
    // The handle's length along the slider, in device pixels.
    int sliderHandleLength(const QStyleOptionSlider *option, const QWidget *widget) const;

    // Owned by the style: filled in the constructor, freed in the destructor and only read in
    // between, which lets the const draw methods use it without changing the table.
    QVector<StyleDrawer *> m_drawers;
};

} // namespace mstyle_impl
