#pragma once

#include <QString>

// The server's crash-report handler: the report goes to the log as one
// critical message of the category "crash", which the application logger
// turns into a crash-report file.
class CoreCrashReporter {
public:
    static void onCrashReport(const QString &report);
};
