#pragma once

#include <QString>

// Registers the program to start when the user logs on, with "--autostart"
// on its command line. On Linux the registration is an XDG autostart entry.
class StartupManager {
public:
    // True when the program's arguments hold "--autostart" exactly.
    static bool isAutostarted();
    // Removes the registration, then writes it again when enabled, with the
    // path of the running program. Failures are only logged.
    static void setEnabled(bool enabled);
};

// The platform half: the XDG autostart folder of the user.
class StartupManagerLinuxImpl {
public:
    // The application name, else the program's file name.
    static const QString &valueName();
    // "$XDG_CONFIG_HOME/autostart/<value name as desktop-file id>.desktop".
    static QString entryPath();
    static void unregisterApplication();
    // Writes the entry that starts the program; false (and a critical line)
    // when its path cannot be written into an entry or the write failed.
    static bool registerApplication(const QString &programPath);
    // The Exec value for the program with " --autostart", quoted and escaped
    // by the Desktop Entry rules; empty when the path holds a line break.
    static QString execValue(const QString &programPath);
};
