/*
 * Stores test images as PNG files in one folder; the QPixmap overload converts and hands over to
 * the QImage one.
 */
#include "test_support/gui/screenshots.h"

#include <QDir>
#include <QImage>
#include <QPixmap>

QString test_support::screenshotsDir()
{
    const QString binaryDir = qEnvironmentVariable("TOLVAR_TEST_BINARY_DIR", QStringLiteral("."));
    const QString dir = binaryDir + QStringLiteral("/screenshots");
    // Succeeds when the folder exists already; a failure shows up later as a false from
    // saveScreenshot().
    QDir().mkpath(dir);
    return dir;
}

bool test_support::saveScreenshot(const QImage &image, const QString &name)
{
    return image.save(screenshotsDir() + QLatin1Char('/') + name + QStringLiteral(".png"), "PNG");
}

bool test_support::saveScreenshot(const QPixmap &pixmap, const QString &name)
{
    return saveScreenshot(pixmap.toImage(), name);
}
