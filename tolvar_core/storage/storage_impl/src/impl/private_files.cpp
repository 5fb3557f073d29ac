/*
 * Creates the storage's folders and files with access for the owner only, building a folder path
 * from its outermost missing level inwards.
 */
#include "storage/storage_impl/src/impl/private_files.h"

#include "vudov_core/file_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

bool storage_impl::makePrivateFolderChain(const QString &folderPath)
{
    QString path = QDir::cleanPath(QFileInfo(folderPath).absoluteFilePath());
    QStringList missing;
    while (!QFileInfo::exists(path)) {
        // For /a/b/c with only /a present, the list becomes /a/b, /a/b/c: parents come first, as
        // mkdir needs.
        missing.prepend(path);
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            break;
        path = parent;
    }
    for (const QString &level : missing) {
        const QByteArray native = QFile::encodeName(level);
        // Another process may have created the level meanwhile; the final isDir() decides.
        if (::mkdir(native.constData(), S_IRWXU) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(folderPath).isDir();
}

bool storage_impl::makePrivateFile(const QString &filePath)
{
    QFile file;
    return FileUtil::openPrivateFile(filePath, FileUtil::PrivateFileOpening::CreateOrKeep, &file);
}
