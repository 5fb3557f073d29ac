#pragma once

#include "vudov_core/host_port.h"

#include <QString>

class QCoreApplication;

// The server program's parsed command line. Construction parses and
// validates it, and ends the process on any error, on --help and on
// --version; it returns only with an acceptable command line.
class CommandLineArgs {
public:
    explicit CommandLineArgs(const QCoreApplication &application);

    // Hides the value of every "--password" in the process's own argument
    // strings (argv), so that it is not readable from /proc/PID/cmdline.
    // Call after the parse, which has kept its own copy.
    static void overwritePasswordArguments(int argc, char **argv);

    bool m_isCloudModeEnabled = false;
    HostPort m_listenHostPort;
    QString m_storageDir;
    bool m_isCreateAdminSet = false;
    bool m_isChangePasswordSet = false;
    QString m_userName;
    QString m_password;
    HostPort m_controlServerHostPort;
    quint16 m_idleTimeoutInSec = 0;
    QString m_testDataDir;
};
