#pragma once

#include <QObject>

#include <functional>

namespace test_support {

using TestFactory = std::function<QObject *()>;

// Adds a test class to the executable's list; the shared main runs them all.
int registerTestClass(const char *name, TestFactory factory);

} // namespace test_support

#define TOLVAR_TEST_CLASS(Class)                                                            \
    static const int tolvarTestRegistration_##Class =                                       \
        test_support::registerTestClass(#Class, []() -> QObject * { return new Class; });
