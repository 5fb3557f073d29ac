/*
 * Renders one SVG into an icon of eight square sizes, held in a shared instance built on first
 * use.
 */
#include "tolvar_server_gui/resources.h"

#include <QDebug>
#include <QPixmap>

// Resources of a static library are registered by name, outside any namespace.
static void registerIconResource()
{
    Q_INIT_RESOURCE(tolvar_server_gui);
}

Resources &Resources::global()
{
    static Resources resources;
    return resources;
}

// The comma operator registers the resource before fromFile() reads it; registering in the
// constructor's body would come too late.
Resources::Resources(const QString &svgIconPath)
    : m_appSvgIcon((registerIconResource(), SvgIcon::fromFile(svgIconPath)))
{
    if (m_appSvgIcon.isNull()) {
        qCritical("Application svg icon is NULL");
        return;
    }
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const QImage image = m_appSvgIcon.toImage(QSize(size, size), Qt::IgnoreAspectRatio);
        if (image.isNull()) {
            qCritical("Invalid svgIcon");
            break;
        }
        m_appIcon.addPixmap(QPixmap::fromImage(image), QIcon::Normal, QIcon::Off);
    }
}
