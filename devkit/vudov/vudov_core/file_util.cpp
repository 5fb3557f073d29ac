/*
 * Reads and replaces whole files, and creates folders and files that only their owner can access.
 * The first two log their failures, while the private ones report only through the return value.
 * makePrivateFile is openPrivateFile with the descriptor closed again at once.
 */
#include "vudov_core/file_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QtDebug>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kReadChunkSize = 16384;

} // namespace

bool FileUtil::readAll(const QString &path, QByteArray *out)
{
    if (!QFile::exists(path)) {
        qCritical() << "File does not exist:" << path << ".";
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical() << "Cannot open file:" << path << ".";
        return false;
    }
    // Gathered in a local and handed over only after the end of the file, so a read that fails
    // halfway leaves *out untouched.
    QByteArray content;
    QByteArray chunk(int(kReadChunkSize), Qt::Uninitialized);
    for (;;) {
        // A read may give less than a full chunk, so only a count of 0 ends the loop: 40000 bytes
        // typically come as 16384, 16384, 7232 and then 0.
        const qint64 count = file.read(chunk.data(), kReadChunkSize);
        if (count < 0) {
            qCritical() << "file.read(..) failed;";
            return false;
        }
        if (count == 0)
            break;
        content.append(chunk.constData(), int(count));
    }
    *out = content;
    return true;
}

bool FileUtil::writeAll(const QString &path, const QByteArray &data)
{
    // Taken before anything is written; it only selects the wording of the log lines below.
    const bool existed = QFile::exists(path);
    QSaveFile file(path);
    // Writing straight into the old file would lose it on a failed write.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        // The old file cannot be replaced when no temporary file can be made
        // beside it: that is the case the old remove-first rule reported.
        if (existed)
            qCritical() << "Cannot remove file:" << path << ".";
        else
            qCritical() << "Cannot write file:" << path << ".";
        return false;
    }
    qint64 offset = 0;
    while (offset < data.size()) {
        const qint64 count = file.write(data.constData() + offset, data.size() - offset);
        // A write that takes nothing would repeat forever.
        if (count <= 0) {
            qCritical() << "Cannot write file:" << path << ".";
            file.cancelWriting();
            return false;
        }
        offset += count;
    }
    // The rename happens here. Every earlier return leaves the old file in place, and the
    // temporary file is discarded with the QSaveFile.
    if (!file.commit()) {
        if (existed && file.error() == QFileDevice::RenameError)
            qCritical() << "Cannot remove file:" << path << ".";
        else
            qCritical() << "Cannot write file:" << path << ".";
        return false;
    }
    return true;
}

bool FileUtil::makePrivateFolderChain(const QString &folderPath)
{
    QString path = QDir::cleanPath(QFileInfo(folderPath).absoluteFilePath());
    QStringList missing;
    // Climbs to the nearest existing level. With only /a present, /a/b/c gives the list /a/b,
    // /a/b/c: outermost first, as mkdir needs it.
    while (!QFileInfo::exists(path)) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).absolutePath();
        // The root is its own parent, so the climb must stop there.
        if (parent == path)
            break;
        path = parent;
    }
    for (const QString &level : missing) {
        const QByteArray native = QFile::encodeName(level);
        // EEXIST is accepted because another process may create the level between the check and
        // this call.
        if (::mkdir(native.constData(), S_IRWXU) != 0 && errno != EEXIST)
            return false;
    }
    // An existing path may also be a plain file, so the result depends on a final folder check.
    return QFileInfo(folderPath).isDir();
}

bool FileUtil::makePrivateFile(const QString &filePath)
{
    QFile file;
    return openPrivateFile(filePath, PrivateFileOpening::CreateOrKeep, &file);
}

bool FileUtil::openPrivateFile(const QString &path, PrivateFileOpening opening, QFile *file)
{
    const QByteArray native = QFile::encodeName(path);
    // O_TRUNC is absent, so an existing file keeps its bytes; O_CLOEXEC keeps the descriptor out
    // of programs started by exec.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    if (opening == PrivateFileOpening::CreateNew)
        flags |= O_EXCL;
    const int fd = ::open(native.constData(), flags, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    // The umask may have narrowed a new file, and an existing one keeps its mode.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 || !file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}
