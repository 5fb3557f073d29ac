/*
 * Draws the two halves of a menu row and refreshes both when their QAction changes. The icon works
 * out its picture anew on each paint, while the label pushes text, colour and font into its base
 * class in refresh, which also runs when the palette changes. Both stop updating from the action
 * once it is gone.
 */
#include "vudov_gui/impl/action_widget_impl.h"

#include "vudov_gui/color_adjustment.h"
#include "vudov_gui/dpi.h"
#include "vudov_gui/impl/mcheck_box_impl.h"
#include "vudov_gui/maction.h"
#include "vudov_gui/mpalette.h"
#include "vudov_gui/typography.h"

#include <QAction>
#include <QPainter>

namespace action_widget_impl {

ActionWidgetIcon::ActionWidgetIcon(QAction *action, QWidget *parent)
    : QWidget(parent)
    , m_action(action)
{
    setFixedSize(Dpi(this).scaled(QSize(16, 16)));
    // update is overloaded; QOverload picks the form without arguments.
    connect(action, &QAction::changed, this, QOverload<>::of(&QWidget::update));
    update();
}

QImage ActionWidgetIcon::image() const
{
    if (!m_action)
        return QImage();
    const MPalette *palette = MPalette::of(this);
    // Tested first, so a checkable action shows the radio figure even if it has an icon.
    if (m_action->isCheckable()) {
        mcheck_box_impl::FigureParams params;
        params.size = size();
        // The metric is the ratio times 65536 as a whole number, which keeps fractional ratios:
        // 98304 gives 1.5.
        params.devicePixelRatio = metric(PdmDevicePixelRatioScaled) / 65536.0;
        params.palette = palette;
        params.isChecked = m_action->isChecked();
        params.isEnabled = isEnabled();
        return mcheck_box_impl::drawRadioButton(params);
    }
    QImage image = MAction::iconImage(m_action, size(), devicePixelRatioF());
    if (image.isNull())
        return image;
    // The tint keeps only the shape given by the alpha channel. A disabled icon thus loses its own
    // colours, an enabled grey one takes the text colour, and an enabled coloured one is left
    // alone.
    if (!isEnabled())
        image = ColorAdjustment(0, 0, 0, palette->text(3)).apply(image);
    else if (image.isGrayscale())
        image = ColorAdjustment(0, 0, 0, palette->text(0)).apply(image);
    return image;
}

void ActionWidgetIcon::paintEvent(QPaintEvent *)
{
    if (!m_action)
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), image());
}

ActionWidgetLabel::ActionWidgetLabel(QAction *action, QWidget *parent)
    : MLabel(parent)
    , m_action(action)
{
    connect(action, &QAction::changed, this, &ActionWidgetLabel::refresh);
    connect(MPalette::of(this), &MPalette::changed, this, &ActionWidgetLabel::refresh);
    refresh();
}

void ActionWidgetLabel::refresh()
{
    if (!m_action)
        return;
    setText(m_action->text());
    const MPalette *palette = MPalette::of(this);
    // fromRgba reads the top byte as alpha, so both reds are opaque; the dark palette gets the
    // brighter one.
    if (MAction::isDestructive(m_action))
        setTextColor(QColor::fromRgba(palette->isDark() ? 0xFFFF0000 : 0xFFD00000));
    else
        setTextColor(palette->qPalette().color(QPalette::Text));
    setFont(Typography::global().actionWidgetFont());
    setElided(true);
    if (!m_action->isEnabled())
        setContrastLevel(5);
}

} // namespace action_widget_impl
