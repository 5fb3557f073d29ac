/*
 * Mirrors a folder tree depth first: a call makes its own destination level, then copies files
 * directly and calls itself for subfolders.
 */
#include "vudov_core/dir_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void DirUtil::copyRecursively(const QString &sourcePath, const QString &destinationPath)
{
    const QDir source(sourcePath);
    if (!source.exists())
        return;
    QDir destination(destinationPath);
    if (!destination.exists())
        destination.mkdir(destination.absolutePath());
    // Hidden and system entries are skipped unless asked for. Without NoDotAndDotDot the recursion
    // would enter the folder itself and its parent.
    const QFileInfoList entries =
        source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const QString target = destination.absoluteFilePath(entry.fileName());
        if (entry.isDir())
            copyRecursively(entry.absoluteFilePath(), target);
        else
            QFile::copy(entry.absoluteFilePath(), target);
    }
}
