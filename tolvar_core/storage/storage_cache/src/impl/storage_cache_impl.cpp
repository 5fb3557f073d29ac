/*
 * Puts one cache in front of each DAO of the wrapped storage and manages their common life.
 * Callers get the caches through the DAO getters. Construction adopts the storage, builds the
 * caches, registers a handler that clears them when a turn of writes is lost, and then loads the
 * snapshot. Destruction runs the other way: commit, save the snapshot, unregister the handler,
 * delete the caches, delete the storage. The snapshot travels through the local data item cache as
 * a single row of versioned, checksummed bytes.
 */
#include "storage/storage_cache/src/impl/storage_cache_impl.h"

#include "persistent_data_entities/local_data_item.h"
#include "storage/local_data_item_dao.h"
#include "storage/storage_cache/src/impl/attachment_cache.h"
#include "storage/storage_cache/src/impl/attachment_task_caches.h"
#include "storage/storage_cache/src/impl/local_data_item_cache.h"
#include "storage/storage_cache/src/impl/room_cache.h"
#include "storage/storage_cache/src/impl/server_property_cache.h"
#include "storage/storage_cache/src/impl/text_message_cache.h"
#include "storage/storage_cache/src/impl/user_cache.h"
#include "storage/storage_cache/src/impl/user_picture_cache.h"
#include "storage/storage_cache/src/impl/user_to_room_relation_cache.h"
#include "storage/storage_exception.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "vudov_core/arg_list.h"
#include "vudov_core/arg_reader.h"
#include "vudov_core/function_name.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QStringList>

namespace storage_cache_impl {

namespace {

// Written at the head of each snapshot and compared on load. A change of the byte layout needs a
// new number, so that rows in the former layout are refused instead of misread.
constexpr qint16 SerializationVersion = 1;

} // namespace

StorageCacheImpl::StorageCacheImpl(Storage *storage, QObject *parent)
    : StorageCache(parent)
    , m_storage(storage)
    , m_userCache(nullptr)
    , m_userPictureCache(nullptr)
    , m_roomCache(nullptr)
    , m_userToRoomRelationCache(nullptr)
    , m_textMessageCache(nullptr)
    , m_attachmentCache(nullptr)
    , m_attachmentUploadTaskCache(nullptr)
    , m_attachmentDownloadTaskCache(nullptr)
    , m_localDataItemCache(nullptr)
    , m_serverPropertyCache(nullptr)
{
    // Done before the steps that can throw, since this parent link is what frees the storage when
    // construction fails.
    m_storage->setParent(this);
    m_userCache = new UserCache(m_storage->userDao());
    m_userPictureCache = new UserPictureCache(m_storage->userPictureDao());
    m_roomCache = new RoomCache(m_storage->roomDao());
    m_userToRoomRelationCache = new UserToRoomRelationCache(m_storage->userToRoomRelationDao());
    m_textMessageCache = new TextMessageCache(m_storage->textMessageDao(), this);
    m_attachmentCache = new AttachmentCache(m_storage->attachmentDao());
    m_attachmentUploadTaskCache = new AttachmentUploadTaskCache(m_storage->attachmentUploadTaskDao());
    m_attachmentDownloadTaskCache = new AttachmentDownloadTaskCache(m_storage->attachmentDownloadTaskDao());
    m_localDataItemCache = new LocalDataItemCache(m_storage->localDataItemDao());
    m_serverPropertyCache = new ServerPropertyCache(m_storage->serverPropertyDao());
    // The relation cache is handed an object that belongs to the text message cache, so the text
    // message cache must be built before this call and deleted after the relation cache.
    m_userToRoomRelationCache->setUnreadTextMessagesSummaryCache(m_textMessageCache->unreadTextMessagesSummaryCache());
    // A turn whose writes never reached the file leaves copies of them here.
    if (auto *storageImpl = dynamic_cast<StorageImpl *>(m_storage))
        storageImpl->setLostTurnHandler([this]() { clear(); });
    // The load comes last because it works through the finished caches: it reads the row by
    // m_localDataItemCache and fills m_textMessageCache.
    try {
        loadFromLocalDataItem();
    } catch (...) {
        // The destructor does not run for an object whose construction
        // failed: the caches go here, the storage with the QObject base.
        if (auto *storageImpl = dynamic_cast<StorageImpl *>(m_storage))
            storageImpl->setLostTurnHandler(nullptr);
        deleteCaches();
        throw;
    }
}

StorageCacheImpl::~StorageCacheImpl()
{
    // Null when the storage is some other implementation; there is then no pending transaction to
    // commit here, and the snapshot is saved straight away.
    auto *storageImpl = dynamic_cast<StorageImpl *>(m_storage);
    // The snapshot must describe the file: writes of a lost turn are in the
    // caches but not in the file.
    if (storageImpl == nullptr || storageImpl->commitPendingTransaction()) {
        // An exception leaving a destructor would end the program, so a failed save is logged and
        // the teardown goes on; the next start then has no new snapshot to load.
        try {
            saveToLocalDataItem();
        } catch (const StorageException &exception) {
            qCritical() << "Can't save StorageCacheImpl:" << exception.toString();
        }
    }
    // The handler clears caches that are about to be deleted. Left in place, a turn lost while the
    // storage shuts down would reach freed objects.
    if (storageImpl != nullptr)
        storageImpl->setLostTurnHandler(nullptr);
    deleteCaches();
    // Comes after the caches, which work through its DAOs. Deleting a child also takes it off the
    // parent's list, so the QObject base does not delete it a second time.
    delete m_storage;
}

UserDao *StorageCacheImpl::userDao()
{
    return m_userCache;
}

UserPictureDao *StorageCacheImpl::userPictureDao()
{
    return m_userPictureCache;
}

RoomDao *StorageCacheImpl::roomDao()
{
    return m_roomCache;
}

UserToRoomRelationDao *StorageCacheImpl::userToRoomRelationDao()
{
    return m_userToRoomRelationCache;
}

TextMessageDao *StorageCacheImpl::textMessageDao()
{
    return m_textMessageCache;
}

AttachmentDao *StorageCacheImpl::attachmentDao()
{
    return m_attachmentCache;
}

AttachmentUploadTaskDao *StorageCacheImpl::attachmentUploadTaskDao()
{
    return m_attachmentUploadTaskCache;
}

AttachmentDownloadTaskDao *StorageCacheImpl::attachmentDownloadTaskDao()
{
    return m_attachmentDownloadTaskCache;
}

LocalDataItemDao *StorageCacheImpl::localDataItemDao()
{
    return m_localDataItemCache;
}

ServerPropertyDao *StorageCacheImpl::serverPropertyDao()
{
    return m_serverPropertyCache;
}

const QString &StorageCacheImpl::databaseFilePathName()
{
    return m_storage->databaseFilePathName();
}

// Also runs as the lost turn handler and at the start of fromByteArray, so it must work at any
// time between the building of the caches and their deletion.
void StorageCacheImpl::clear()
{
    m_userCache->clear();
    m_userPictureCache->clear();
    m_roomCache->clear();
    m_userToRoomRelationCache->clear();
    m_textMessageCache->clear();
    m_attachmentCache->clear();
    m_attachmentUploadTaskCache->clear();
    m_attachmentDownloadTaskCache->clear();
    m_localDataItemCache->clear();
    m_serverPropertyCache->clear();
}

QString StorageCacheImpl::toString()
{
    const QStringList texts {m_userCache->toString(),
                             m_userPictureCache->toString(),
                             m_roomCache->toString(),
                             m_userToRoomRelationCache->toString(),
                             m_textMessageCache->toString(),
                             m_attachmentCache->toString(),
                             m_attachmentUploadTaskCache->toString(),
                             m_attachmentDownloadTaskCache->toString(),
                             m_localDataItemCache->toString(),
                             m_serverPropertyCache->toString()};
    return VUDOV_SHORT_CLASS_NAME + QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

void StorageCacheImpl::saveToLocalDataItem()
{
    // Earlier snapshot rows go first, so that repeated saves leave one row and not a growing pile.
    m_localDataItemCache->deleteLocalDataItemsByDataType(LocalDataItemDataType::StorageCache);
    const QByteArray bytes = toByteArray();
    const qint64 id = m_localDataItemCache->nextLocalDataItemId();
    m_localDataItemCache->insertLocalDataItem(LocalDataItem(id, LocalDataItemDataType::StorageCache, bytes));
}

QByteArray StorageCacheImpl::toByteArray() const
{
    // Only the text message cache is part of the snapshot; the other caches fill again from their
    // DAOs after a restart.
    const QByteArray payload = m_textMessageCache->toByteArray();
    ArgList list;
    list.appendInt16(SerializationVersion);
    list.appendByteArray(payload);
    list.appendByteArray(QCryptographicHash::hash(payload, QCryptographicHash::Sha1));
    return list.toByteArray();
}

bool StorageCacheImpl::fromByteArray(const QByteArray &bytes)
{
    clear();
    ArgReader reader(bytes);
    // The version is read and checked before the rest, because the fields after it can be relied
    // on only for a known layout. A row starting with 2, for example, is refused here while
    // SerializationVersion is 1.
    const qint16 version = reader.readInt16();
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return false;
    }
    if (version != SerializationVersion) {
        qCritical() << "Wrong serialization version:" << version << ", " << SerializationVersion << "expected";
        return false;
    }
    const QByteArray payload = reader.readByteArray();
    const QByteArray checksum = reader.readByteArray();
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return false;
    }
    // Covers the payload alone and runs before it is parsed, so damaged bytes never reach the text
    // message cache.
    if (QCryptographicHash::hash(payload, QCryptographicHash::Sha1) != checksum) {
        qCritical() << "Checksum mismatch";
        return false;
    }
    // A refused payload may have been taken in partly, hence the second clear.
    if (!m_textMessageCache->fromByteArray(payload)) {
        clear();
        return false;
    }
    return true;
}

// The relation cache goes before the text message cache, whose summary cache it was given. The
// pointers are not reset, so nothing may use the caches afterwards.
void StorageCacheImpl::deleteCaches()
{
    delete m_userCache;
    delete m_userPictureCache;
    delete m_roomCache;
    delete m_userToRoomRelationCache;
    delete m_textMessageCache;
    delete m_attachmentCache;
    delete m_attachmentUploadTaskCache;
    delete m_attachmentDownloadTaskCache;
    delete m_localDataItemCache;
    delete m_serverPropertyCache;
}

void StorageCacheImpl::loadFromLocalDataItem()
{
    const LocalDataItemList items =
        m_localDataItemCache->selectLocalDataItemsByDataType(LocalDataItemDataType::StorageCache, -1);
    if (items.isEmpty())
        return;
    // Offered at most once, whether or not it can be used.
    m_localDataItemCache->deleteLocalDataItemsByDataType(LocalDataItemDataType::StorageCache);
    // A refusal is not fatal: fromByteArray leaves the caches empty, and they fill from the
    // database as they are used.
    if (!fromByteArray(items.last().data()))
        qCritical() << "Can't deserialize StorageCacheImpl, app start may slow down";
}

StorageCache *createStorageCache(Storage *storage, QObject *parent)
{
    return new StorageCacheImpl(storage, parent);
}

} // namespace storage_cache_impl
