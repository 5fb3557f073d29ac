#pragma once

#include "engine/room_engine.h"
#include "engine/user_engine.h"
#include "engine_testing/engine_test_util.h"
#include "permission_watchers/room_permission_flag.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/room_permissions.h"
#include "persistent_data_entities/user_to_room_relation_list.h"
#include "server_core_testing/server_fixture.h"
#include "tolvar_server_core/attachment_storage.h"
#include "tolvar_server_core/user_session_pool.h"
#include "vudov_core/arg_map.h"

#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace tolvar_server_core_test {

// A server over an engine on a temporary database, with users made by the
// storage tests' maker (the even ids are administrators), rooms made through
// the engine (new users join them), an attachment store in a temporary
// folder, and clients bound to sessions as login binds them.
class SessionFixture {
public:
    // Plain SQLite unless the caller runs the engine over another storage
    // (the storage cache, as the server program does).
    explicit SessionFixture(engine_test::StorageFactory storage = engine_test::sqliteStorage)
        : m_engine(std::move(storage))
        , m_attachmentStorage(m_attachmentDir.filePath(QStringLiteral("attachments")))
    {
    }
    ~SessionFixture()
    {
        // The clients go before the server, and the server before the engine
        // its sessions' ends still read.
        m_clients.clear();
        m_server.reset();
        m_engine.close();
    }

    // False when the database cannot be made.
    bool open(qint64 userCount)
    {
        if (!m_engine.open())
            return false;
        for (qint64 id = 1; id <= userCount; ++id)
            m_engine.engine()->userEngine()->createUser(storage_test::makeUser(id, QStringLiteral("u%1").arg(id)));
        m_server = std::make_unique<ServerFixture>(TcpSocketWorker::DefaultPingTimeoutMs, m_engine.engine(),
                                                   &m_attachmentStorage);
        return true;
    }

    Engine *engine() const { return m_engine.engine(); }
    engine_test::EventRecorder &engineEvents() { return m_engine.recorder(); }
    AttachmentStorage *attachmentStorage() { return &m_attachmentStorage; }
    ServerFixture &server() const { return *m_server; }
    UserSessionPool *pool() const { return m_server->server()->userSessionPool(); }
    ConnectionPool *connectionPool() const { return m_server->server()->connectionPool(); }

    void addRoom(qint64 roomId, const QVector<qint64> &userIds)
    {
        UserToRoomRelationList relations;
        for (qint64 userId : userIds)
            relations << engine_test::member(userId, roomId);
        m_engine.engine()->roomEngine()->createRoom(storage_test::makeRoom(roomId, QStringLiteral("r%1").arg(roomId)),
                                                    relations);
    }

    // A new client whose connection carries the session's id; null (and the
    // caller's QVERIFY fails) when it could not connect.
    Connection *bind(UserSession *session, LoopbackProtocolClient **client = nullptr)
    {
        Connection *connection = nullptr;
        auto connected = m_server->connectClient(&connection);
        if (!connected)
            return nullptr;
        connection->setUserSessionId(session->userSessionId());
        if (client != nullptr)
            *client = connected.get();
        m_clients.push_back(std::move(connected));
        return connection;
    }

    // Closes the client and waits until its connection is gone.
    bool disconnect(LoopbackProtocolClient *client)
    {
        const int before = connectionPool()->connectionCount();
        client->disconnectFromHost();
        return LoopbackProtocolClient::waitUntil([&] { return connectionPool()->connectionCount() < before; },
                                                 LoopbackProtocolClient::DefaultTimeoutMs);
    }

    // What login does: a mobile client gets back the user's newest session
    // of its OS type and device token; any other client a new session.
    UserSession *logIn(qint64 userId, ClientOsType clientOsType, const QString &clientDeviceToken)
    {
        if (clientOsType.isMobile()) {
            for (UserSession *session : pool()->userSessionsByUserId(userId)) {
                if (session->clientOsType() == clientOsType && session->clientDeviceToken() == clientDeviceToken)
                    return session;
            }
        }
        return pool()->createUserSession(userId, clientOsType, clientDeviceToken, true);
    }

private:
    engine_test::EngineFixture m_engine;
    QTemporaryDir m_attachmentDir;
    AttachmentStorage m_attachmentStorage;
    std::unique_ptr<ServerFixture> m_server;
    std::vector<std::unique_ptr<LoopbackProtocolClient>> m_clients;
};

// A layer that denies the flags and leaves every other one to the layers below.
inline RoomPermissions denying(std::initializer_list<permission_watchers_impl::RoomPermissionFlag> flags)
{
    ArgMap map;
    for (permission_watchers_impl::RoomPermissionFlag flag : flags)
        map.setInt8(qint16(flag + 1), PermissionState(PermissionState::Denied).value());
    return RoomPermissions::fromByteArray(map.toByteArray());
}

// Stores the room with its own permissions denying the flags.
inline void denyInRoom(Engine *engine, qint64 roomId,
                       std::initializer_list<permission_watchers_impl::RoomPermissionFlag> flags)
{
    const Room room = engine->roomEngine()->findRoomByRoomId(roomId);
    RoomProperties properties = room.properties();
    properties.setSpecificRoomPermissions(denying(flags));
    engine->roomEngine()->updateRoom(Room(room.roomId(), room.roomType(), room.roomName(), properties,
                                          room.createdUtcMillis(), room.lastModifiedUtcMillis() + 1));
}

// The pool's signals as "signal name: user id", in the order they came.
class PoolSignalRecorder : public QObject {
    Q_OBJECT

public:
    explicit PoolSignalRecorder(UserSessionPool *pool)
    {
        const auto record = [this](const char *name) {
            return [this, name](UserSession *session) {
                m_lines << QStringLiteral("%1: %2").arg(QLatin1String(name)).arg(session->userId());
            };
        };
        connect(pool, &UserSessionPool::userSessionCreated, this, record("created"));
        connect(pool, &UserSessionPool::userSessionIsAboutToBeDestroyed, this, record("destroyed"));
        connect(pool, &UserSessionPool::userSessionIdleStateChanged, this, record("idle"));
        connect(pool, &UserSessionPool::userSessionUserIntercomSummaryChanged, this, record("intercom"));
        connect(pool, &UserSessionPool::userSessionClientSettingsChanged, this, record("settings"));
        connect(pool, &UserSessionPool::userSessionUdpCryptKeyChanged, this, record("key"));
        connect(pool, &UserSessionPool::lastConnectionForUserSessionIsAboutToBeDestroyed, this,
                record("last connection"));
    }
    const QStringList &lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    QStringList m_lines;
};

} // namespace tolvar_server_core_test
