#include "test_support/test_registry.h"

#include <QApplication>

// The main of widget tests: a QApplication on the offscreen platform.
// Qt 5.15's offscreen screen reports 100 DPI unless told otherwise, which
// would move every design-pixel figure; CTest entries for other DPI or
// ratios set QT_FONT_DPI or QT_SCALE_FACTOR themselves, read here at start.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_FONT_DPI"))
        qputenv("QT_FONT_DPI", "96");
    QApplication app(argc, argv);
    return test_support::runTestClasses(app.arguments());
}
