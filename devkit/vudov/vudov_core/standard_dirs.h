#pragma once

#include <QDir>
#include <QString>

// Where the program's resource files (fonts) lie, worked out on every call
// from the folder of the executable.
class StandardDirs {
public:
    static QDir resourcesDir();
    // The same rule for a given executable folder (the seam the tests use).
    static QDir resourcesDirFor(const QString &applicationDirPath);
};
