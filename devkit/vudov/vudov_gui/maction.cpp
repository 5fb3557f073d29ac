/*
 * Keeps a QAction's QIcon in step with an SVG source and the current palette: a new icon or a
 * palette change both end in renderIcon. The static helpers accept any QObject, so callers can
 * query plain actions and MActions alike.
 */
#include "vudov_gui/maction.h"

#include "vudov_gui/mpalette.h"

MAction::MAction(const SvgIcon &icon, const QString &text, QObject *parent)
    : QAction(text, parent)
{
    setSvgIcon(icon);
    connect(MPalette::of(this), &MPalette::changed, this, &MAction::renderIcon);
}

MAction::MAction(const QString &text, QObject *parent)
    : MAction(SvgIcon(), text, parent)
{
}

void MAction::setSvgIcon(const SvgIcon &icon)
{
    if (icon == m_svgIcon)
        return;
    m_svgIcon = icon;
    renderIcon();
}

void MAction::renderIcon()
{
    setIcon(m_svgIcon.toIcon(*MPalette::of(this)));
}

const SvgIcon &MAction::svgIconOf(const QObject *action)
{
    if (const auto *maction = qobject_cast<const MAction *>(action))
        return maction->m_svgIcon;
    // The function returns a reference, so the fallback must outlive the call.
    static const SvgIcon empty;
    return empty;
}

bool MAction::isDestructive(const QObject *action)
{
    const auto *maction = qobject_cast<const MAction *>(action);
    return maction && maction->m_destructive;
}

QImage MAction::iconImage(const QObject *action, QSize size, double devicePixelRatio)
{
    // Rounded to whole pixels: 15 at ratio 1.5 becomes 23.
    const QSize physical(qRound(size.width() * devicePixelRatio), qRound(size.height() * devicePixelRatio));
    QImage image;
    const SvgIcon &svg = svgIconOf(action);
    if (svg.isNull()) {
        if (const auto *qaction = qobject_cast<const QAction *>(action)) {
            const QPixmap pixmap = qaction->icon().pixmap(physical, QIcon::Normal, QIcon::Off);
            // QIcon may deliver a smaller pixmap than requested, so it is stretched to the exact
            // size, as the SVG branch does.
            if (!pixmap.isNull())
                image = pixmap.toImage().scaled(physical, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    } else {
        image = svg.toImage(physical, Qt::IgnoreAspectRatio);
    }
    if (!image.isNull())
        image.setDevicePixelRatio(devicePixelRatio);
    return image;
}
