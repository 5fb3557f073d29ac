/*
 * Answers a button's drawing questions from its live state and the palette looked up for it. No
 * button data is kept here: each state-dependent colour is worked out from the enabled, checked,
 * hovered and down flags at the time of the call, so one instance can serve many buttons. Derived
 * styles override only what differs, and base methods call the virtual ones, so an override can
 * also change answers it does not mention.
 */
#include "vudov_gui/mbutton_style.h"

#include "vudov_gui/mpalette.h"
#include "vudov_gui/typography.h"

#include <QAbstractButton>

namespace {

bool isHovered(const QAbstractButton *button)
{
    return button->testAttribute(Qt::WA_UnderMouse);
}

} // namespace

MButtonStyleBase *MButtonStyleBase::defaultStyle()
{
    static MButtonStyleBase style;
    return &style;
}

QColor MButtonStyleBase::iconColor(const QAbstractButton *) const
{
    return QColor();
}

bool MButtonStyleBase::iconAboveText() const
{
    return false;
}

QFont MButtonStyleBase::font(const QAbstractButton *) const
{
    return Typography::global().buttonFont();
}

QColor MButtonStyleBase::textColor(const QAbstractButton *button) const
{
    const MPalette *palette = MPalette::of(button);
    if (!button->isEnabled())
        return palette->text(5);
    return palette->text(isHovered(button) ? 0 : 1);
}

QColor MButtonStyleBase::borderColor(const QAbstractButton *button) const
{
    // textColor is virtual, so a derived style's text colour feeds its border too. An opaque
    // colour drops from alpha 255 to 127 here, while a disabled button keeps its text colour's
    // full alpha.
    QColor color = textColor(button);
    if (button->isEnabled())
        color.setAlpha(color.alpha() / 2);
    return color;
}

QColor MButtonStyleBase::backgroundColor(const QAbstractButton *button) const
{
    const MPalette *palette = MPalette::of(button);
    const bool dark = palette->isDark();
    if (!button->isEnabled())
        return palette->shade(dark ? 2 : 1);
    QVector<QColor> layers {palette->shade(dark ? 3 : 2)};
    const QColor overlay = QColor::fromRgba(dark ? 0x10FFFFFF : 0x10000000);
    // Each state that holds adds one more overlay of alpha 16, so the states build on each other:
    // a checked button under the mouse gives compose three layers, the shade and two overlays.
    for (const bool holds : {button->isChecked(), isHovered(button), button->isDown()})
        if (holds)
            layers.append(overlay);
    return MPalette::compose(layers);
}

QSize MButtonStyleBase::iconSize() const
{
    return QSize(16, 16);
}

QSize MButtonStyleBase::minimumSize() const
{
    return QSize(48, 28);
}

QMargins MButtonStyleBase::margins() const
{
    return QMargins(14, 2, 14, 2);
}

double MButtonStyleBase::borderWidth() const
{
    return 2.0 / 3.0;
}

double MButtonStyleBase::cornerRadius() const
{
    return 6;
}

MButtonStyleLight *MButtonStyleLight::global()
{
    static MButtonStyleLight style;
    return &style;
}

QFont MButtonStyleLight::font(const QAbstractButton *) const
{
    return Typography::global().lightButtonFont();
}

QColor MButtonStyleLight::textColor(const QAbstractButton *button) const
{
    const MPalette *palette = MPalette::of(button);
    if (!button->isEnabled())
        return palette->text(5);
    if (button->isChecked())
        return QColor(Qt::white);
    return palette->text(isHovered(button) ? 0 : 1);
}

QColor MButtonStyleLight::backgroundColor(const QAbstractButton *button) const
{
    const MPalette *palette = MPalette::of(button);
    // Pressed is tested before checked, so a checked button still shows the press. A disabled
    // checked button skips this and keeps the accent.
    if (button->isEnabled() && button->isDown())
        return palette->text(5);
    if (button->isChecked())
        return isHovered(button) ? palette->accent().lighter(110) : palette->accent();
    return QColor(0, 0, 0, 0);
}

QSize MButtonStyleLight::minimumSize() const
{
    // Follows the virtual iconSize, so the title bar style gets a 24 by 24 minimum without
    // overriding this method.
    return iconSize();
}

QMargins MButtonStyleLight::margins() const
{
    return QMargins(4, 4, 4, 4);
}

double MButtonStyleLight::borderWidth() const
{
    return 0;
}

MButtonStyleTitleBar *MButtonStyleTitleBar::global()
{
    static MButtonStyleTitleBar style;
    return &style;
}

QSize MButtonStyleTitleBar::iconSize() const
{
    return QSize(24, 24);
}

double MButtonStyleTitleBar::cornerRadius() const
{
    return 0;
}
