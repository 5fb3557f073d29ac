#pragma once

#include <QString>

class DirUtil {
public:
    // Copies the source folder's files and folders into the destination,
    // creating it (one level) when it is missing; files already there are
    // left as they are. An absent source creates nothing. Failures are not
    // reported.
    static void copyRecursively(const QString &sourcePath, const QString &destinationPath);
};
