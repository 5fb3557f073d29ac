/*
 * Builds the storage around a single SQLite connection and hands out one DAO per kind of data. The
 * constructor only wires objects together; init then opens the file, sets up the connection and
 * lets each DAO create its tables, so the DAOs are of use only after init returned true. Writes
 * gather in a transaction kept by the automator behind DaoImplNeeds, and the calls about lost
 * turns and early commits are passed on to it. The destructor takes this down in a fixed order.
 */
#include "storage/storage_impl/src/storage_impl.h"

#include "storage/storage_impl/src/impl/attachment_dao_impl.h"
#include "storage/storage_impl/src/impl/attachment_task_dao_impl.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/entity_id_counter_dao_impl.h"
#include "storage/storage_impl/src/impl/local_data_item_dao_impl.h"
#include "storage/storage_impl/src/impl/room_dao_impl.h"
#include "storage/storage_impl/src/impl/server_property_dao_impl.h"
#include "storage/storage_impl/src/impl/text_message_dao_impl.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/storage_impl/src/impl/user_dao_impl.h"
#include "storage/storage_impl/src/impl/user_picture_dao_impl.h"
#include "storage/storage_impl/src/impl/user_to_room_relation_dao_impl.h"
#include "vudov_core/file_util.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

// Members are initialized in the order the header declares them, whatever the order here. The
// database has to stay declared before the id counter, that before DaoImplNeeds, and that before
// the DAOs, since each receives pointers to earlier ones. The database object is still without a
// connection; init assigns into it, so the pointers handed out here remain valid.
StorageImpl::StorageImpl(QObject *parent)
    : Storage(parent)
    , m_database(new QSqlDatabase())
    ,
    // The control panel's host is a widget application; the server's is not.
    m_isGuiHost(QCoreApplication::instance() != nullptr && QCoreApplication::instance()->inherits("QApplication"))
    , m_entityIdCounterDao(new storage_impl::EntityIdCounterDaoImpl(m_database))
    , m_daoImplNeeds(new storage_impl::DaoImplNeeds(m_database, m_entityIdCounterDao))
    , m_userDao(new storage_impl::UserDaoImpl(m_daoImplNeeds))
    , m_userPictureDao(new storage_impl::UserPictureDaoImpl(m_daoImplNeeds))
    , m_roomDao(new storage_impl::RoomDaoImpl(m_daoImplNeeds))
    , m_userToRoomRelationDao(new storage_impl::UserToRoomRelationDaoImpl(m_daoImplNeeds))
    , m_textMessageDao(new storage_impl::TextMessageDaoImpl(m_daoImplNeeds))
    , m_attachmentDao(new storage_impl::AttachmentDaoImpl(m_daoImplNeeds))
    , m_attachmentUploadTaskDao(new storage_impl::AttachmentUploadTaskDaoImpl(m_daoImplNeeds))
    , m_attachmentDownloadTaskDao(new storage_impl::AttachmentDownloadTaskDaoImpl(m_daoImplNeeds))
    , m_localDataItemDao(new storage_impl::LocalDataItemDaoImpl(m_daoImplNeeds))
    , m_serverPropertyDao(new storage_impl::ServerPropertyDaoImpl(m_daoImplNeeds))
{
    // Closes a circle: DaoImplNeeds is built with the id counter, and the counter needs the
    // automator that is reached only through DaoImplNeeds.
    m_entityIdCounterDao->setTransactionAutomator(m_daoImplNeeds->transactionAutomator());
}

StorageImpl::~StorageImpl()
{
    // Whoever set the handler (the cache in front) is gone by now; a COMMIT
    // failing below is still logged at critical level.
    setLostTurnHandler(nullptr);
    delete m_entityIdCounterDao;
    // The DAOs deleted below still hold this pointer, so a destructor added to one of them must
    // not use it. The database object is deleted later, because the last commit needs its
    // connection.
    delete m_daoImplNeeds;
    delete m_userDao;
    delete m_userPictureDao;
    delete m_roomDao;
    delete m_userToRoomRelationDao;
    delete m_textMessageDao;
    delete m_attachmentDao;
    delete m_attachmentUploadTaskDao;
    delete m_attachmentDownloadTaskDao;
    delete m_localDataItemDao;
    delete m_serverPropertyDao;
    if (m_isGuiHost && m_database->isOpen())
        m_database->exec(QStringLiteral("PRAGMA wal_checkpoint(3)"));
    // Qt wants no QSqlDatabase object left on a connection that is being removed, so this one goes
    // before removeDatabase.
    delete m_database;
    if (!m_databaseFilePathName.isEmpty() && QSqlDatabase::contains(m_databaseFilePathName))
        QSqlDatabase::removeDatabase(m_databaseFilePathName);
}

bool StorageImpl::init(const QString &databaseFilePathName)
{
    if (databaseFilePathName.isEmpty()) {
        qCritical() << "The databaseFilePathName is empty.";
        return false;
    }
    if (!m_databaseFilePathName.isEmpty()) {
        qCritical() << "Already initialized.";
        return false;
    }
    // Set before the steps that can fail: after a failure further down, a second init on this
    // object is refused. The destructor uses it as the name of the connection to remove.
    m_databaseFilePathName = databaseFilePathName;

    // SQLite creates a missing file but not a missing folder. A relative path counts from the
    // working directory: data/main.db under /srv gives /srv/data.
    const QString folder = QFileInfo(databaseFilePathName).absolutePath();
    if (!FileUtil::makePrivateFolderChain(folder)) {
        qCritical() << "Cannot create folder:" << folder;
        return false;
    }

    *m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), databaseFilePathName);
    // The path serves twice, above as the connection's name within Qt and here as the file to
    // open. A second connection added under the same name in this process would replace the first.
    m_database->setDatabaseName(databaseFilePathName);
    // The file is made first because open would create a missing one itself; if making it fails,
    // open is not tried.
    if (!FileUtil::makePrivateFile(databaseFilePathName) || !m_database->open()) {
        qCritical() << "Cannot open database:" << databaseFilePathName;
        return false;
    }

    // Qt's driver would wait 5 s for every lock.
    const QString busyTimeout = QStringLiteral("PRAGMA busy_timeout = %1").arg(BusyTimeoutMs);
    if (m_database->exec(busyTimeout).lastError().isValid()) {
        qCritical() << "Failed:" << busyTimeout;
        return false;
    }
    // SQLite keeps this setting per connection and ignores a change inside a transaction, so it is
    // made here, before the first write.
    if (m_database->exec(QStringLiteral("PRAGMA foreign_keys = ON")).lastError().isValid()) {
        qCritical() << "Failed: PRAGMA foreign_keys = ON";
        return false;
    }
    // WAL mode is stored in the file and outlasts this connection. Other hosts leave the journal
    // mode as they find it.
    if (m_isGuiHost && m_database->exec(QStringLiteral("PRAGMA journal_mode = WAL")).lastError().isValid()) {
        qCritical() << "Failed: PRAGMA journal_mode = WAL";
        return false;
    }

    m_entityIdCounterDao->init();
    m_userDao->init();
    m_userPictureDao->init();
    m_roomDao->init();
    m_userToRoomRelationDao->init();
    m_textMessageDao->init();
    m_attachmentDao->init();
    m_attachmentUploadTaskDao->init();
    m_attachmentDownloadTaskDao->init();
    m_localDataItemDao->init();
    m_serverPropertyDao->init();
    return true;
}

// The storage keeps ownership of what this and the following DAO getters return; the pointers end
// with it.
UserDao *StorageImpl::userDao()
{
    return m_userDao;
}
UserPictureDao *StorageImpl::userPictureDao()
{
    return m_userPictureDao;
}
RoomDao *StorageImpl::roomDao()
{
    return m_roomDao;
}
UserToRoomRelationDao *StorageImpl::userToRoomRelationDao()
{
    return m_userToRoomRelationDao;
}
TextMessageDao *StorageImpl::textMessageDao()
{
    return m_textMessageDao;
}
AttachmentDao *StorageImpl::attachmentDao()
{
    return m_attachmentDao;
}
AttachmentUploadTaskDao *StorageImpl::attachmentUploadTaskDao()
{
    return m_attachmentUploadTaskDao;
}
AttachmentDownloadTaskDao *StorageImpl::attachmentDownloadTaskDao()
{
    return m_attachmentDownloadTaskDao;
}
LocalDataItemDao *StorageImpl::localDataItemDao()
{
    return m_localDataItemDao;
}
ServerPropertyDao *StorageImpl::serverPropertyDao()
{
    return m_serverPropertyDao;
}
// Empty until init got a usable path; filled even when a later step of init failed.
const QString &StorageImpl::databaseFilePathName()
{
    return m_databaseFilePathName;
}

qint64 StorageImpl::lostTurnCount() const
{
    return m_daoImplNeeds->transactionAutomator()->lostTurnCount();
}

// True also when nothing was pending. A refused COMMIT can hold up the calling thread, with
// retries for up to 1000 ms.
bool StorageImpl::commitPendingTransaction()
{
    return m_daoImplNeeds->transactionAutomator()->commitNow();
}

TransactionEvents *StorageImpl::transactionEvents() const
{
    return m_daoImplNeeds->transactionAutomator();
}

// There is one handler at a time: a new one replaces the former, and nullptr, as the destructor
// passes, leaves none.
void StorageImpl::setLostTurnHandler(std::function<void()> handler)
{
    m_daoImplNeeds->transactionAutomator()->setLostTurnHandler(std::move(handler));
}
