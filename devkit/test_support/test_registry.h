#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

// Every test gets the QCOMPARE that prints records.
#include "test_support/to_string_compare.h"

namespace test_support {

using TestFactory = std::function<QObject *()>;

// Adds a test class to the executable's list; the shared main runs them all.
int registerTestClass(const char *name, TestFactory factory);
// Runs the registered classes with the program's arguments (the application
// object already exists); "-class NAME" (repeatable) picks classes. Answers
// the exit code.
int runTestClasses(QStringList args);

} // namespace test_support

#define TOLVAR_TEST_CLASS(Class) \
    static const int tolvarTestRegistration_##Class = \
        test_support::registerTestClass(#Class, []() -> QObject * { return new Class; });
