#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QObject>
#include <QSize>

class QAbstractButton;

// The questions a kit button asks its style. The base class is the style of
// ordinary buttons: a bordered, filled rounded panel. Sizes, margins, widths
// and radii are in design pixels. Styles are shared, function-local statics.
class MButtonStyleBase : public QObject {
    Q_OBJECT

public:
    MButtonStyleBase() = default;

    static MButtonStyleBase *defaultStyle();

    // Invalid: icons keep their own colours.
    virtual QColor iconColor(const QAbstractButton *button) const;
    virtual bool iconAboveText() const;
    virtual QFont font(const QAbstractButton *button) const;
    virtual QColor textColor(const QAbstractButton *button) const;
    virtual QColor borderColor(const QAbstractButton *button) const;
    virtual QColor backgroundColor(const QAbstractButton *button) const;
    virtual QSize iconSize() const;
    virtual QSize minimumSize() const;
    virtual QMargins margins() const;
    virtual double borderWidth() const;
    virtual double cornerRadius() const;

signals:
    void changed();
};

// Borderless and transparent: icon buttons.
class MButtonStyleLight : public MButtonStyleBase {
public:
    static MButtonStyleLight *global();

    QFont font(const QAbstractButton *button) const override;
    QColor textColor(const QAbstractButton *button) const override;
    QColor backgroundColor(const QAbstractButton *button) const override;
    QSize minimumSize() const override;
    QMargins margins() const override;
    double borderWidth() const override;
};

// The light style enlarged for title bars, with square corners.
class MButtonStyleTitleBar : public MButtonStyleLight {
public:
    static MButtonStyleTitleBar *global();

    QSize iconSize() const override;
    double cornerRadius() const override;
};
