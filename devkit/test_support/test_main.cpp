#include "test_support/test_registry.h"

#include <QCoreApplication>

// The shared main of the engine and kit tests: a non-GUI host. Widget tests
// link the main of test_support_gui instead.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return test_support::runTestClasses(app.arguments());
}
