#include "storage/storage_impl/src/storage_impl.h"

#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/entity_id_counter_dao_impl.h"
#include "storage/storage_impl/src/impl/private_files.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

StorageImpl::StorageImpl(QObject *parent)
    : Storage(parent),
      m_database(new QSqlDatabase()),
      // The control panel's host is a widget application; the server's is not.
      m_isGuiHost(QCoreApplication::instance() != nullptr
                  && QCoreApplication::instance()->inherits("QApplication")),
      m_entityIdCounterDao(new storage_impl::EntityIdCounterDaoImpl(m_database)),
      m_daoImplNeeds(new storage_impl::DaoImplNeeds(m_database, m_entityIdCounterDao)),
      m_userDao(nullptr),
      m_userPictureDao(nullptr),
      m_roomDao(nullptr),
      m_userToRoomRelationDao(nullptr),
      m_textMessageDao(nullptr),
      m_attachmentDao(nullptr),
      m_attachmentUploadTaskDao(nullptr),
      m_attachmentDownloadTaskDao(nullptr),
      m_localDataItemDao(nullptr),
      m_serverPropertyDao(nullptr)
{
}

StorageImpl::~StorageImpl()
{
    delete m_entityIdCounterDao;
    delete m_daoImplNeeds;
    if (m_isGuiHost && m_database->isOpen())
        m_database->exec(QStringLiteral("PRAGMA wal_checkpoint(3)"));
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
    m_databaseFilePathName = databaseFilePathName;

    const QString folder = QFileInfo(databaseFilePathName).absolutePath();
    if (!storage_impl::makePrivateFolderChain(folder)) {
        qCritical() << "Cannot create folder:" << folder;
        return false;
    }

    *m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), databaseFilePathName);
    m_database->setDatabaseName(databaseFilePathName);
    if (!storage_impl::makePrivateFile(databaseFilePathName) || !m_database->open()) {
        qCritical() << "Cannot open database:" << databaseFilePathName;
        return false;
    }

    if (m_database->exec(QStringLiteral("PRAGMA foreign_keys = ON")).lastError().isValid()) {
        qCritical() << "Failed: PRAGMA foreign_keys = ON";
        return false;
    }
    if (m_isGuiHost && m_database->exec(QStringLiteral("PRAGMA journal_mode = WAL")).lastError().isValid()) {
        qCritical() << "Failed: PRAGMA journal_mode = WAL";
        return false;
    }

    m_entityIdCounterDao->init();
    return true;
}

UserDao *StorageImpl::userDao() { return nullptr; }
UserPictureDao *StorageImpl::userPictureDao() { return m_userPictureDao; }
RoomDao *StorageImpl::roomDao() { return nullptr; }
UserToRoomRelationDao *StorageImpl::userToRoomRelationDao() { return m_userToRoomRelationDao; }
TextMessageDao *StorageImpl::textMessageDao() { return m_textMessageDao; }
AttachmentDao *StorageImpl::attachmentDao() { return m_attachmentDao; }
AttachmentUploadTaskDao *StorageImpl::attachmentUploadTaskDao() { return m_attachmentUploadTaskDao; }
AttachmentDownloadTaskDao *StorageImpl::attachmentDownloadTaskDao() { return m_attachmentDownloadTaskDao; }
LocalDataItemDao *StorageImpl::localDataItemDao() { return m_localDataItemDao; }
ServerPropertyDao *StorageImpl::serverPropertyDao() { return m_serverPropertyDao; }
const QString &StorageImpl::databaseFilePathName() { return m_databaseFilePathName; }

qint64 StorageImpl::lostTurnCount() const
{
    return m_daoImplNeeds->transactionAutomator()->lostTurnCount();
}

void StorageImpl::setLostTurnHandler(std::function<void()> handler)
{
    m_daoImplNeeds->transactionAutomator()->setLostTurnHandler(std::move(handler));
}
