#pragma once

#include "persistent_data_entities/user.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "storage/user_dao.h"

#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdlib>

// The storage of a benchmark's server, filled directly through the DAOs.
namespace bench_storage_world {

// Returns to the event loop until the turn's commit ran.
inline void finishTurn(StorageImpl *storage)
{
    while (storage->daoImplNeeds()->transactionAutomator()->isTransactionOpen())
        QCoreApplication::processEvents();
}

// A storage over a fresh database in the folder, with active users 1 to
// userCount named "u<id>"; aborts when it cannot be made.
inline StorageImpl *openStorageWithUsers(const QTemporaryDir &dir, qint64 userCount)
{
    auto *storage = new StorageImpl;
    if (!dir.isValid() || !storage->init(dir.filePath(QStringLiteral("tolvar_server_database_v9.db"))))
        std::abort();
    for (qint64 id = 1; id <= userCount; ++id)
        storage->userDao()->insertUser(User(id, QStringLiteral("u%1").arg(id), QStringLiteral("hash"),
                                            UserStatus::Active, false, UserProperties(), 1, 1));
    return storage;
}

} // namespace bench_storage_world
