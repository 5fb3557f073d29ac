/*
 * Keeps a list of test class factories, filled before main by static initializers, and runs the
 * chosen ones in turn, each with its own QTest::qExec call, folding the results into one exit
 * code.
 */
#include "test_support/test_registry.h"

#include <QStringList>
#include <QTest>

#include <memory>
#include <utility>
#include <vector>

namespace {

struct Entry {
    QString name;
    test_support::TestFactory factory;
};

std::vector<Entry> &registry()
{
    // Built on the first call, so a registration from another source file's static initializer
    // finds it ready, whatever the initialization order.
    static std::vector<Entry> entries;
    return entries;
}

} // namespace

int test_support::registerTestClass(const char *name, TestFactory factory)
{
    registry().push_back({QString::fromLatin1(name), std::move(factory)});
    return int(registry().size());
}

// Runs every registered class, or only those named by "-class NAME" (repeatable).
// All other arguments go to QTest unchanged.
int test_support::runTestClasses(QStringList args)
{
    QStringList only;
    // Index 0 is the program name. After an erase, i stays put because the next argument has moved
    // into its place.
    for (int i = 1; i + 1 < args.size();) {
        if (args.at(i) == QLatin1String("-class")) {
            only << args.at(i + 1);
            args.erase(args.begin() + i, args.begin() + i + 2);
        } else {
            ++i;
        }
    }
    int failures = 0;
    int ran = 0;
    for (const Entry &entry : registry()) {
        if (!only.isEmpty() && !only.contains(entry.name))
            continue;
        std::unique_ptr<QObject> test(entry.factory());
        failures += QTest::qExec(test.get(), args);
        ++ran;
    }
    if (ran == 0) {
        fprintf(stderr, "no test class matched\n");
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
