#pragma once

#include "engine/impl/engine_impl.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "storage/room_dao.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "storage/user_dao.h"
#include "storage/user_to_room_relation_dao.h"

#include <QCoreApplication>
#include <QString>

#include <memory>

namespace bench_one_room_engine {

// An engine over a new database at the path: one public room, and users 1 to
// userCount, all members of it, written before it returns. Null when the
// database cannot be made.
inline std::unique_ptr<engine_impl::EngineImpl> open(const QString &path, int userCount, qint64 roomId)
{
    auto storage = std::make_unique<StorageImpl>();
    if (!storage->init(path))
        return nullptr;
    storage->roomDao()->insertRoom(Room(roomId, RoomType::Public, QStringLiteral("room"), RoomProperties(), 1, 2));
    for (int id = 1; id <= userCount; ++id) {
        storage->userDao()->insertUser(User(id, QStringLiteral("u%1").arg(id), QStringLiteral("hash"),
                                            UserStatus::Active, false, UserProperties(), id, 1000 + id));
        storage->userToRoomRelationDao()->insertUserToRoomRelation(
            UserToRoomRelation(id, roomId, UserToRoomRelationProperties()));
    }
    while (storage->daoImplNeeds()->transactionAutomator()->isTransactionOpen())
        QCoreApplication::processEvents();
    return std::make_unique<engine_impl::EngineImpl>(storage.release());
}

} // namespace bench_one_room_engine
