#pragma once

#include <QString>

// Where the control panel finds the server program and its default storage.
class PathUtil {
public:
    static QString tolvarServerAppPathName();
    static QString tolvarServerAppDirPath();
    static QString defaultStorageDir();

    // The same rules over a given folder, for tests.
    static QString tolvarServerAppPathName(const QString &applicationDirPath);
    static QString storageDirFromAppDataDir(const QString &appDataDir);
};
