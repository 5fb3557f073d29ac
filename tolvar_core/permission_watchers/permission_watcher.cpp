#include "permission_watchers/permission_watcher.h"

#include <QDebug>

#include "engine/engine.h"
#include "engine/engine_util.h"
#include "engine/room_engine.h"
#include "engine/user_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_to_room_relation.h"

PermissionWatcher::PermissionWatcher(qint64 userId, Engine *engine, QObject *parent)
    : QObject(parent)
    , m_userId(userId)
    , m_engine(engine)
{
    connect(engine, &Engine::engineEvent, this, &PermissionWatcher::onEngineEvent);
}

void PermissionWatcher::updatePermission()
{
    const Permission permission = determinePermission();
    if (permission == m_permission)
        return;
    m_permission = permission;
    emit changed();
}

Permission PermissionWatcher::determinePermission() const
{
    qCritical() << "Implement me in subclass";
    return Permission::denied();
}

void PermissionWatcher::onEngineEvent(const EngineEvent &)
{
    updatePermission();
}

User PermissionWatcher::requester() const
{
    return m_engine->userEngine()->findUserByUserId(m_userId);
}

Room PermissionWatcher::findRoom(qint64 roomId) const
{
    return m_engine->roomEngine()->findRoomByRoomId(roomId);
}

UserToRoomRelation PermissionWatcher::findRelation(qint64 userId, qint64 roomId) const
{
    return m_engine->userToRoomRelationEngine()->findUserToRoomRelationByUserIdAndRoomId(userId, roomId);
}

bool PermissionWatcher::isRoomModerator(qint64 roomId) const
{
    const UserToRoomRelation relation = findRelation(m_userId, roomId);
    if (relation.isNull()) {
        qCritical().noquote() << userToRoomRelationNotFoundText(m_userId, roomId);
        return false;
    }
    return relation.properties().isModerator();
}

bool PermissionWatcher::isRequesterActiveAdmin() const
{
    return isActiveAdmin(requester());
}

bool PermissionWatcher::isActiveAdmin(const User &user)
{
    return !user.isNull() && user.isAdmin() && user.status() == UserStatus::Active;
}
