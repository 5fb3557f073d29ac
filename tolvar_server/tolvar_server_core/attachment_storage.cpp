/*
 * Maps attachment ids to files and reads, appends, replaces and removes those files. Every
 * operation goes through attachmentFilePathName(), so the id alone decides where the bytes are and
 * no index is kept. Writers call ensurePath() first to create the folders, and removeFile() prunes
 * them again once they are empty. All of them share one error text, which each helper clears on
 * entry, so a caller must read or copy it before the next call.
 */
#include "tolvar_server_core/attachment_storage.h"

#include "vudov_core/file_util.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QtEndian>

namespace {

// Levels of folders that a removal may prune: two shard folders and the root.
constexpr int PrunedFolderLevels = 3;

// Fixing the byte order gives an id the same path on hosts of either endianness. The 40 hex digits
// split into 2, 2 and 36, so a hash starting "ab12cd" becomes "ab/12/cd...". Changing any part of
// this would make the files already stored unreachable.
QString relativeFilePath(qint64 attachmentId)
{
    const qint64 littleEndian = qToLittleEndian(attachmentId);
    const QByteArray key(reinterpret_cast<const char *>(&littleEndian), sizeof littleEndian);
    const QString hex = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex());
    return hex.left(2) + QLatin1Char('/') + hex.mid(2, 2) + QLatin1Char('/') + hex.mid(4);
}

QString openErrorText(const QFile &file)
{
    return QStringLiteral("Cannot open file: \"%1\"; %2").arg(QFileInfo(file).absoluteFilePath(), file.errorString());
}

} // namespace

AttachmentStorage::AttachmentStorage(const QString &rootDirPath, QObject *parent)
    : QObject(parent)
    , m_rootDirPath(rootDirPath)
{
}

QFileInfo AttachmentStorage::attachmentFilePathName(qint64 attachmentId)
{
    m_lastErrorText.clear();
    return QFileInfo(m_rootDirPath + QLatin1Char('/') + relativeFilePath(attachmentId));
}

// Starts from filePath(), not absoluteFilePath(), so a relative root stays relative here too.
QFileInfo AttachmentStorage::attachmentThumbnailFilePathName(qint64 attachmentId)
{
    const QFileInfo file = attachmentFilePathName(attachmentId);
    return QFileInfo(file.filePath() + QStringLiteral("_thumb.png"));
}

// Uploads must arrive in order: a chunk sent twice is refused the second time, because the file
// has already grown past its offset.
bool AttachmentStorage::appendAttachmentChunk(qint64 attachmentId, qint64 chunkOffset, const QByteArray &chunkData,
                                              qint64 attachmentFileSize)
{
    const QFileInfo fileInfo = attachmentFilePathName(attachmentId);
    if (!ensurePath(fileInfo.path()))
        return false;
    QFile file(fileInfo.absoluteFilePath());
    // ReadWrite creates an absent file and keeps the bytes of an existing one, which WriteOnly
    // alone would truncate. A new file has size 0, so the first chunk must have offset 0.
    if (!file.open(QIODevice::ReadWrite)) {
        setLastErrorText(openErrorText(file));
        return false;
    }
    const qint64 fileSize = file.size();
    if (chunkOffset != fileSize) {
        setLastErrorText(QStringLiteral("(chunkOffset:%1 != fileSize:%2); attachmentId:%3, chunkData.size():%4, "
                                        "attachmentFileSize:%5")
                             .arg(chunkOffset)
                             .arg(fileSize)
                             .arg(attachmentId)
                             .arg(chunkData.size())
                             .arg(attachmentFileSize));
        return false;
    }
    // Added in 64 bits, so large files do not overflow. With 100 bytes stored and a chunk of 50, a
    // declared size of 150 passes and 149 is refused.
    if (attachmentFileSize < fileSize + qint64(chunkData.length())) {
        setLastErrorText(QStringLiteral("attachmentFileSize < fileSize + chunkData.length()"));
        return false;
    }
    if (!file.seek(chunkOffset)) {
        setLastErrorText(QStringLiteral("QFile::seek() failed; ") + file.errorString());
        return false;
    }
    if (file.pos() != chunkOffset) {
        setLastErrorText(QStringLiteral("file.pos() != chunkOffset"));
        return false;
    }
    // Catches a short count as well as the -1 of an outright failure.
    if (file.write(chunkData) < chunkData.size()) {
        setLastErrorText(QStringLiteral("QFile::write() failed; ") + file.errorString());
        return false;
    }
    file.close();
    return true;
}

// The output is assigned only on success; after a false return the caller's array is unchanged.
bool AttachmentStorage::attachmentChunk(qint64 attachmentId, qint64 dataChunkOffset, int dataChunkSize,
                                        QByteArray *dataChunk)
{
    const QFileInfo fileInfo = attachmentFilePathName(attachmentId);
    QFile file(fileInfo.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        setLastErrorText(openErrorText(file));
        return false;
    }
    if (!file.seek(dataChunkOffset)) {
        setLastErrorText(QStringLiteral("QFile::seek() faild; ") + file.errorString());
        return false;
    }
    if (file.pos() != dataChunkOffset) {
        setLastErrorText(QStringLiteral("file.pos() != dataChunkOffset"));
        return false;
    }
    // The size comes from the client: never allocate more than is there.
    const qint64 available = qMax<qint64>(0, file.size() - dataChunkOffset);
    // For a file of 100 bytes and offset 90, a request for 50 gives 10. A negative request is
    // raised to 0, and a huge one is cut to MaxDataChunkSize.
    const qint64 size = qBound<qint64>(0, qMin<qint64>(dataChunkSize, available), MaxDataChunkSize);
    const QByteArray bytes = file.read(size);
    // An empty result means either the end of the file or a failed read; only error() tells them
    // apart.
    if (file.error() != QFileDevice::NoError) {
        setLastErrorText(QStringLiteral("file.read() faild; ") + file.errorString());
        return false;
    }
    *dataChunk = bytes;
    return true;
}

bool AttachmentStorage::attachmentThumbnail(qint64 attachmentId, QByteArray *thumbnail)
{
    const QFileInfo fileInfo = attachmentThumbnailFilePathName(attachmentId);
    const QString path = fileInfo.absoluteFilePath();
    // An attachment without a thumbnail is reported as a failure here, with its own text, so that
    // it can be told from an unreadable file.
    if (!fileInfo.isFile()) {
        setLastErrorText(QStringLiteral("File not found: ") + path);
        return false;
    }
    if (!FileUtil::readAll(path, thumbnail)) {
        setLastErrorText(QStringLiteral("Cannot read file: ") + path);
        return false;
    }
    return true;
}

bool AttachmentStorage::setAttachmentThumbnail(qint64 attachmentId, const QByteArray &thumbnail)
{
    const QFileInfo fileInfo = attachmentThumbnailFilePathName(attachmentId);
    if (thumbnail.isEmpty()) {
        const QString path = fileInfo.absoluteFilePath();
        // Removing a thumbnail that does not exist succeeds, so the call can be repeated. Unlike
        // removeFile(), this branch leaves the folders in place.
        if (!fileInfo.exists())
            return true;
        if (!QFile::remove(path)) {
            setLastErrorText(QStringLiteral("Cannot remove file: ") + path);
            return false;
        }
        return true;
    }
    if (!ensurePath(fileInfo.path()))
        return false;
    const QString path = fileInfo.absoluteFilePath();
    if (!FileUtil::writeAll(path, thumbnail)) {
        setLastErrorText(QStringLiteral("Cannot write file: ") + path);
        return false;
    }
    return true;
}

bool AttachmentStorage::removeAttachment(qint64 attachmentId)
{
    m_lastErrorText.clear();
    // Both removals are tried even if the first fails. The first text is copied at once because
    // the next path lookup clears it. If only the thumbnail fails, the combined text starts with a
    // bare ";".
    removeFile(attachmentFilePathName(attachmentId));
    const QString fileErrorText = m_lastErrorText;
    removeFile(attachmentThumbnailFilePathName(attachmentId));
    const QString thumbnailErrorText = m_lastErrorText;
    if (fileErrorText.isEmpty() && thumbnailErrorText.isEmpty())
        return true;
    setLastErrorText(fileErrorText + QLatin1Char(';') + thumbnailErrorText);
    return false;
}

bool AttachmentStorage::ensurePath(const QString &dirPath)
{
    m_lastErrorText.clear();
    // A relative path would depend on the process's working directory, so with a relative root
    // every write that needs a folder is refused here.
    if (QDir::isRelativePath(dirPath)) {
        setLastErrorText(QStringLiteral("Path is not absolute: ") + dirPath);
        return false;
    }
    QDir dir(dirPath);
    // The result of mkpath() is not used; the second exists() decides, so a folder that someone
    // else created in the meantime counts as success.
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
    if (!dir.exists()) {
        setLastErrorText(QStringLiteral("Cannot create directory: ") + dirPath);
        return false;
    }
    return true;
}

bool AttachmentStorage::removeFile(const QFileInfo &fileInfo)
{
    m_lastErrorText.clear();
    // A file that is not there counts as removed, and no folder is pruned for it.
    if (!fileInfo.exists())
        return true;
    if (!QFile::remove(fileInfo.absoluteFilePath())) {
        setLastErrorText(QStringLiteral("Cannot remove file: ") + fileInfo.absoluteFilePath());
        return false;
    }
    QDir dir = fileInfo.absoluteDir();
    // Climbs from the file's own folder to the first shard and then the root, stopping at the
    // first one that still has entries. While the thumbnail is there, removing the main file
    // prunes nothing; the thumbnail's removal then does it. The limit keeps the climb from going
    // above the root.
    for (int level = 0; level < PrunedFolderLevels; ++level) {
        if (!dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
            break;
        // The parent is found on a copy before the folder is deleted, while dir still names the
        // folder to remove.
        QDir parent = dir;
        const bool hasParent = parent.cdUp();
        // Hidden and system entries go with the folder; a failure is harmless.
        dir.removeRecursively();
        if (!hasParent)
            break;
        dir = parent;
    }
    return true;
}

void AttachmentStorage::setLastErrorText(const QString &text)
{
    m_lastErrorText = text;
    qCritical().noquote() << text;
}
