#pragma once

#include <QString>

class QImage;
class QPixmap;

namespace test_support {

// "$TOLVAR_TEST_BINARY_DIR/screenshots" (the current folder's when unset),
// created on demand.
QString screenshotsDir();
// Saves a PNG there under the name; false when it cannot be written.
bool saveScreenshot(const QPixmap &pixmap, const QString &name);
bool saveScreenshot(const QImage &image, const QString &name);

} // namespace test_support
