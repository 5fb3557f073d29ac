#pragma once

#include "storage/storage.h"

#include <QString>

#include <functional>

class QSqlDatabase;
class TransactionEvents;

namespace storage_impl {
class DaoImplNeeds;
class EntityIdCounterDaoImpl;
class UserDaoImpl;
class UserPictureDaoImpl;
class RoomDaoImpl;
class UserToRoomRelationDaoImpl;
class TextMessageDaoImpl;
class AttachmentDaoImpl;
class AttachmentUploadTaskDaoImpl;
class AttachmentDownloadTaskDaoImpl;
class LocalDataItemDaoImpl;
class ServerPropertyDaoImpl;
} // namespace storage_impl

// The SQLite storage: one database file, one connection on the creating
// thread, one transaction per event-loop turn.
class StorageImpl : public Storage {
public:
    // The connection waits at most this long for another connection's lock.
    // A COMMIT refused meanwhile is left to the retry timer, so the main
    // thread is never blocked for long by a backup or a shell.
    static constexpr int BusyTimeoutMs = 5;

    explicit StorageImpl(QObject *parent = nullptr);
    // Commits what is pending and closes the connection.
    ~StorageImpl() override;

    // Opens or creates the database file and its schema; called once. False
    // (with a critical log line) when the path is empty, init already ran, or
    // the folder or the file cannot be made; a failing table creation throws.
    bool init(const QString &databaseFilePathName);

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

    // Event-loop turns whose COMMIT failed or whose transaction SQLite rolled
    // back after a failed statement. Their writes are not in the file;
    // a cache in front of this storage must drop what it holds of them.
    qint64 lostTurnCount() const;
    // Called once for every such turn, after the rollback (for a transaction
    // SQLite rolled back, before the next write); not called for the
    // commit at destruction, when the owner of the handler is gone.
    void setLostTurnHandler(std::function<void()> handler);
    // Commits the pending transaction now, with the bounded retries of the
    // commit at destruction; false when its writes were lost.
    bool commitPendingTransaction();
    // Its transactions opened, committed and lost, for those who hold back
    // what tells of writes until they are stored.
    TransactionEvents *transactionEvents() const;

    // The shared statement cache and transaction automator (for tests and
    // the cache layer).
    storage_impl::DaoImplNeeds *daoImplNeeds() const { return m_daoImplNeeds; }

private:
    QString m_databaseFilePathName;
    QSqlDatabase *m_database;
    bool m_isGuiHost;
    storage_impl::EntityIdCounterDaoImpl *m_entityIdCounterDao;
    storage_impl::DaoImplNeeds *m_daoImplNeeds;
    storage_impl::UserDaoImpl *m_userDao;
    storage_impl::UserPictureDaoImpl *m_userPictureDao;
    storage_impl::RoomDaoImpl *m_roomDao;
    storage_impl::UserToRoomRelationDaoImpl *m_userToRoomRelationDao;
    storage_impl::TextMessageDaoImpl *m_textMessageDao;
    storage_impl::AttachmentDaoImpl *m_attachmentDao;
    storage_impl::AttachmentUploadTaskDaoImpl *m_attachmentUploadTaskDao;
    storage_impl::AttachmentDownloadTaskDaoImpl *m_attachmentDownloadTaskDao;
    storage_impl::LocalDataItemDaoImpl *m_localDataItemDao;
    storage_impl::ServerPropertyDaoImpl *m_serverPropertyDao;
};
