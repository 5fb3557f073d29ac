/*
 * Decides whether the requester may send a file together with a message that does not exist yet.
 * With no message to look up, the room and the discussion flag are constructor arguments;
 * membership is tested first, then the effective room permissions together with that flag.
 */
#include "permission_watchers/create_attachment_with_new_text_message_permission_watcher.h"

#include "engine/engine_util.h"
#include "permission_watchers/effective_permissions.h"
#include "permission_watchers/message_place_flags.h"
#include "persistent_data_entities/user_to_room_relation.h"

using namespace permission_watchers_impl;

CreateAttachmentWithNewTextMessagePermissionWatcher::CreateAttachmentWithNewTextMessagePermissionWatcher(
    qint64 roomId, bool isInDiscussion, qint64 userId, Engine *engine, QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_roomId(roomId)
    , m_isInDiscussion(isInDiscussion)
{
    updatePermission();
}

PermissionWatcher *CreateAttachmentWithNewTextMessagePermissionWatcher::clone(QObject *parent) const
{
    // bool and qint64 convert into each other implicitly, so the order room, discussion flag,
    // requester has to be kept by hand.
    return new CreateAttachmentWithNewTextMessagePermissionWatcher(m_roomId, m_isInDiscussion, userId(), engine(),
                                                                   parent);
}

Permission CreateAttachmentWithNewTextMessagePermissionWatcher::determinePermission() const
{
    // Gives a non-member a text about the missing relation, where the test below would deny
    // without one.
    if (findRelation(userId(), m_roomId).isNull())
        return Permission::denied(userToRoomRelationNotFoundText(userId(), m_roomId));
    return Permission(canSendFilesIntoRoom(effectiveRoomPermissions(userId(), m_roomId, engine()), m_isInDiscussion),
                      QString());
}
