#pragma once

#include "storage/storage_cache.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace storage_cache_impl {

class UserCache;
class UserPictureCache;
class RoomCache;
class UserToRoomRelationCache;
class TextMessageCache;
class AttachmentCache;
class AttachmentUploadTaskCache;
class AttachmentDownloadTaskCache;
class LocalDataItemCache;
class ServerPropertyCache;

// The storage cache of the server: every DAO of the wrapped storage a second
// time, each by a cache that writes through to it. The costly members of the
// text message cache survive a clean restart in a snapshot row.
class StorageCacheImpl : public StorageCache {
public:
    // Adopts the storage (an initialised StorageImpl) as its child and loads
    // the snapshot; a StorageException of the load passes out, and the
    // storage goes with this object.
    StorageCacheImpl(Storage *storage, QObject *parent);
    // Commits the pending writes, then saves the snapshot, which the
    // storage's own final commit stores; no snapshot when that first commit
    // is lost.
    ~StorageCacheImpl() override;

    UserDao *userDao() override;
    UserPictureDao *userPictureDao() override;
    RoomDao *roomDao() override;
    UserToRoomRelationDao *userToRoomRelationDao() override;
    TextMessageDao *textMessageDao() override;
    AttachmentDao *attachmentDao() override;
    AttachmentUploadTaskDao *attachmentUploadTaskDao() override;
    AttachmentDownloadTaskDao *attachmentDownloadTaskDao() override;
    LocalDataItemDao *localDataItemDao() override;
    ServerPropertyDao *serverPropertyDao() override;
    const QString &databaseFilePathName() override;

    void clear() override;
    QString toString() override;
    void saveToLocalDataItem() override;

    // The snapshot row's bytes: version 1, the payload and its SHA-1.
    QByteArray toByteArray() const;
    // Every cache is cleared first, and again when the bytes fail (false,
    // with a critical line).
    bool fromByteArray(const QByteArray &bytes);

private:
    // Reads and deletes the snapshot rows; the last one is used if it reads.
    void loadFromLocalDataItem();
    // In the field order.
    void deleteCaches();

    Storage *m_storage;
    UserCache *m_userCache;
    UserPictureCache *m_userPictureCache;
    RoomCache *m_roomCache;
    UserToRoomRelationCache *m_userToRoomRelationCache;
    TextMessageCache *m_textMessageCache;
    AttachmentCache *m_attachmentCache;
    AttachmentUploadTaskCache *m_attachmentUploadTaskCache;
    AttachmentDownloadTaskCache *m_attachmentDownloadTaskCache;
    LocalDataItemCache *m_localDataItemCache;
    ServerPropertyCache *m_serverPropertyCache;
};

// The storage cache over the storage, with the parent; called once at
// start-up, right after the storage's init succeeded.
StorageCache *createStorageCache(Storage *storage, QObject *parent);

} // namespace storage_cache_impl
