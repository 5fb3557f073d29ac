#pragma once

#include "engine/engine_event.h"
#include "engine/user_engine.h"

class Engine;
class Storage;

namespace engine_impl {

class UserEngineImpl : public UserEngine {
    Q_OBJECT

public:
    // How long a user stays in DeletionInProgress before he goes.
    static constexpr int DefaultDeletionDelayMs = 1000;

    // The engine is the parent; neither it nor the storage is owned. In a
    // server host, users left in DeletionInProgress by an earlier run are
    // scheduled for deletion as if their status had just been set.
    UserEngineImpl(Storage *storage, Engine *engine, int deletionDelayMs = DefaultDeletionDelayMs);

    qint64 nextUserId() override;
    void createUser(const User &user) override;
    void updateUser(const User &user) override;
    void deleteUser(qint64 userId) override;
    UserList selectAllUsers() override;
    User findUserByUserId(qint64 userId) override;
    User findUserByUserName(const QString &userName) override;
    User findUserByEmailAddress(const QString &emailAddress) override;
    UserList selectUsersByUserIds(const QVector<qint64> &userIds) override;
    UserList selectUsersByRoomId(qint64 roomId) override;
    FlatSet<qint64> userIdsByRoomId(qint64 roomId) override;

signals:
    void engineEvent(const EngineEvent &event);

private:
    // Dropped with this sub-engine when it goes first.
    void scheduleDeletion(qint64 userId);

    Storage *m_storage;
    Engine *m_engine;
    int m_deletionDelayMs;
};

} // namespace engine_impl
