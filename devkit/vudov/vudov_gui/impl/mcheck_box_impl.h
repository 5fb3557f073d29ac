#pragma once

#include "vudov_gui/mpalette.h"

#include <QEasingCurve>
#include <QImage>
#include <QWidget>

class MCheckBox;
class QVariantAnimation;

namespace mcheck_box_impl {

// What a drawing routine is given.
struct FigureParams {
    // Device-independent pixels.
    QSize size = QSize(16, 16);
    double devicePixelRatio = 1.0;
    const MPalette *palette = MPalette::defaultPalette();
    bool isEnabled = true;
    bool isChecked = false;
    // The toggle's knob: 0 off, 1 on.
    double position = 0.0;

    // The disabled look: less saturated, and lighter on a light palette,
    // darker on a dark one.
    void adjustColor(QColor &color) const;
};

// Each channel from + (int)((to - from) x ratio).
QColor mixColors(const QColor &from, const QColor &to, double ratio);

// Transparent images of size x ratio pixels, with that ratio; each routine
// draws on its own grid stretched to the size.
QImage drawCheckBox(const FigureParams &params);
QImage drawRadioButton(const FigureParams &params);
QImage drawToggleSwitch(const FigureParams &params);
QImage drawRotarySwitch(const FigureParams &params);
QImage drawUpDownSwitch(const FigureParams &params);

// The indicator of a check box, painted from an image rendered at its
// device pixel ratio and centred in its area with its own aspect ratio.
class AbstractSwitchFigure : public QWidget {
    Q_OBJECT

public:
    explicit AbstractSwitchFigure(MCheckBox *box);

    bool isChecked() const { return m_isChecked; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Design pixels.
    virtual QSize figureSize() const;
    virtual QImage renderImage(const QSize &size) const = 0;

public slots:
    void setChecked(bool isChecked, bool isAnimationEnabled);
    void setChecked(bool isChecked);

protected:
    void paintEvent(QPaintEvent *event) override;
    virtual void onCheckedChanged(bool isAnimationEnabled);
    FigureParams params(const QSize &size) const;

private:
    bool m_isChecked = false;
};

class CheckBoxFigure : public AbstractSwitchFigure {
    Q_OBJECT

public:
    using AbstractSwitchFigure::AbstractSwitchFigure;
    QImage renderImage(const QSize &size) const override;
};

class RadioButtonFigure : public AbstractSwitchFigure {
    Q_OBJECT

public:
    using AbstractSwitchFigure::AbstractSwitchFigure;
    QImage renderImage(const QSize &size) const override;
};

// Slides its knob over 100 ms when clicked, at once otherwise.
class ToggleSwitchFigure : public AbstractSwitchFigure {
    Q_OBJECT

public:
    static constexpr int DefaultAnimationDurationMs = 100;

    explicit ToggleSwitchFigure(MCheckBox *box);
    QImage renderImage(const QSize &size) const override;
    QSize figureSize() const override;
    double position() const;

public slots:
    void setSwitchAnimationDuration(int msecs);
    void setAnimationEasingCurve(QEasingCurve easingCurve);

protected:
    void onCheckedChanged(bool isAnimationEnabled) override;

private:
    QVariantAnimation *m_animation;
};

class RotarySwitchFigure : public AbstractSwitchFigure {
    Q_OBJECT

public:
    using AbstractSwitchFigure::AbstractSwitchFigure;
    QImage renderImage(const QSize &size) const override;
    QSize figureSize() const override;
};

class UpDownSwitchFigure : public AbstractSwitchFigure {
    Q_OBJECT

public:
    using AbstractSwitchFigure::AbstractSwitchFigure;
    QImage renderImage(const QSize &size) const override;
    QSize figureSize() const override;
};

} // namespace mcheck_box_impl
