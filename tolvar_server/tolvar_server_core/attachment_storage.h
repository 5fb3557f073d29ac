#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QObject>
#include <QString>

// The files of the attachments under one root folder: each attachment's
// bytes, and its optional thumbnail beside them, at a path made from the
// SHA-1 of the id (two two-character shard folders, then the other 36
// characters). Knows ids and bytes only; the records live in the engine.
// Every operation clears lastErrorText() first and, when it fails, leaves
// its text there (and logs it at critical level). Main thread only.
class AttachmentStorage : public QObject {
    Q_OBJECT

public:
    // The most that one attachmentChunk call reads: a download request
    // names its own size, and 2^31-1 would be allocated as asked. It leaves
    // room for the rest of the answer in a frame of at most 8 MiB.
    static constexpr int MaxDataChunkSize = 8 * 1024 * 1024 - 64 * 1024;

    // Creates nothing: folders appear with the first write.
    explicit AttachmentStorage(const QString &rootDirPath, QObject *parent = nullptr);

    // Accepted only at the exact end of what is stored and never beyond
    // attachmentFileSize; a refused chunk leaves the file as it was.
    bool appendAttachmentChunk(qint64 attachmentId, qint64 chunkOffset, const QByteArray &chunkData,
                               qint64 attachmentFileSize);
    // At most the least of dataChunkSize, the bytes after the offset and
    // MaxDataChunkSize; at or past the end, and for a negative size, an
    // empty chunk and true.
    bool attachmentChunk(qint64 attachmentId, qint64 dataChunkOffset, int dataChunkSize, QByteArray *dataChunk);
    bool attachmentThumbnail(qint64 attachmentId, QByteArray *thumbnail);
    // Empty data removes the thumbnail.
    bool setAttachmentThumbnail(qint64 attachmentId, const QByteArray &thumbnail);
    // Both files, and the folders this leaves empty (the root too); true
    // when neither removal failed, missing files included.
    bool removeAttachment(qint64 attachmentId);

    // As built from the root folder (relative when the root is).
    QFileInfo attachmentFilePathName(qint64 attachmentId);
    QFileInfo attachmentThumbnailFilePathName(qint64 attachmentId);

    const QString &rootDirPath() const { return m_rootDirPath; }
    const QString &lastErrorText() const { return m_lastErrorText; }

private:
    bool ensurePath(const QString &dirPath);
    bool removeFile(const QFileInfo &fileInfo);
    void setLastErrorText(const QString &text);

    QString m_rootDirPath;
    QString m_lastErrorText;
};
