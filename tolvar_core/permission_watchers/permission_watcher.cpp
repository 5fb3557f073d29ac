/*
 * Keeps a stored decision in step with the engine: each engine event runs the subclass's rule
 * again through updatePermission, which stores the answer and signals it when it differs. The
 * lookups ask the engine at each call and keep nothing, so a rule works on what the engine holds
 * at that moment. Helpers that return an optional hand back a refusal to pass on, or nullopt when
 * the rule may go on.
 */
#include "permission_watchers/permission_watcher.h"

#include <QDebug>

#include "engine/attachment_engine.h"
#include "engine/engine.h"
#include "engine/engine_util.h"
#include "engine/room_engine.h"
#include "engine/text_message_engine.h"
#include "engine/user_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "permission_watchers/effective_permissions.h"
#include "permission_watchers/message_place_flags.h"
#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_to_room_relation.h"

PermissionWatcher::PermissionWatcher(qint64 userId, Engine *engine, QObject *parent)
    : QObject(parent)
    , m_userId(userId)
    , m_engine(engine)
{
    // The rule is not run here, because a virtual call from this constructor would reach the base
    // determinePermission. Each subclass calls updatePermission in its own constructor, once its
    // fields are set.
    connect(engine, &Engine::engineEvent, this, &PermissionWatcher::onEngineEvent);
}

void PermissionWatcher::updatePermission()
{
    const Permission permission = determinePermission();
    if (permission == m_permission)
        return;
    // Stored before the signal, so that a directly connected slot calling permission() reads the
    // new decision.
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
    // The event is not looked at, so a rule need not say which events concern it; the price is its
    // lookups on each one.
    updatePermission();
}

User PermissionWatcher::requester() const
{
    return findUser(m_userId);
}

User PermissionWatcher::findUser(qint64 userId) const
{
    return m_engine->userEngine()->findUserByUserId(userId);
}

Room PermissionWatcher::findRoom(qint64 roomId) const
{
    return m_engine->roomEngine()->findRoomByRoomId(roomId);
}

UserToRoomRelation PermissionWatcher::findRelation(qint64 userId, qint64 roomId) const
{
    return m_engine->userToRoomRelationEngine()->findUserToRoomRelationByUserIdAndRoomId(userId, roomId);
}

TextMessage PermissionWatcher::findTextMessage(qint64 textMessageId) const
{
    return m_engine->textMessageEngine()->findTextMessageByTextMessageId(textMessageId);
}

Attachment PermissionWatcher::findAttachment(qint64 attachmentId) const
{
    return m_engine->attachmentEngine()->findAttachmentByAttachmentId(attachmentId);
}

std::optional<Permission> PermissionWatcher::inactiveRequesterRefusal(const User &user) const
{
    // Null is tested first, so a missing user gets the not-found reason instead of being judged by
    // the status of an empty User.
    if (user.isNull())
        return Permission::denied(userNotFoundText(m_userId));
    if (user.status() != UserStatus::Active)
        return Permission::denied(QStringLiteral("UserStatus must be active."));
    return std::nullopt;
}

std::optional<Permission> PermissionWatcher::missingAttachmentOrTextMessage(qint64 attachmentId, Attachment *attachment,
                                                                            TextMessage *message) const
{
    *attachment = findAttachment(attachmentId);
    // On this return *message has not been written, so callers may rely on both outputs only after
    // nullopt.
    if (attachment->isNull())
        return Permission::denied(attachmentNotFoundText(attachmentId));
    *message = findTextMessage(attachment->textMessageId());
    if (message->isNull())
        return Permission::denied(textMessageNotFoundText(attachment->textMessageId()));
    return std::nullopt;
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

Permission PermissionWatcher::editOrDeleteTextMessagePermission(const TextMessage &message) const
{
    // The order matters: an active administrator who is not a member of the room is granted before
    // isRoomModerator, which would log a critical line for the missing relation.
    if (isRequesterActiveAdmin() || isRoomModerator(message.roomId()))
        return Permission::granted();
    // An author without the right is refused with an empty reason, while someone who is not the
    // author gets the reason below.
    if (message.userId() == m_userId)
        return Permission(permission_watchers_impl::canEditOrDeleteOwnTextMessages(
                              effectiveRoomPermissions(m_userId, message.roomId(), m_engine), message.isInDiscussion()),
                          QString());
    return Permission::denied(QStringLiteral("Requester is not the owner of this text message"));
}

bool PermissionWatcher::isActiveAdmin(const User &user)
{
    // A suspended administrator fails here, so editOrDeleteTextMessagePermission judges him as it
    // would a user without the admin flag.
    return !user.isNull() && user.isAdmin() && user.status() == UserStatus::Active;
}
