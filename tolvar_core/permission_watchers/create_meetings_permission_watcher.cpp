/*
 * Decides whether one user may create a meeting at one place in a room. The place is fixed at
 * construction, where the decision first runs, and a clone decides again from the same ids.
 */
#include "permission_watchers/create_meetings_permission_watcher.h"

#include "permission_watchers/effective_permissions.h"
#include "permission_watchers/message_place_flags.h"

using namespace permission_watchers_impl;

CreateMeetingsPermissionWatcher::CreateMeetingsPermissionWatcher(qint64 roomId, bool isInDiscussion, qint64 userId,
                                                                 Engine *engine, QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_roomId(roomId)
    , m_isInDiscussion(isInDiscussion)
{
    updatePermission();
}

PermissionWatcher *CreateMeetingsPermissionWatcher::clone(QObject *parent) const
{
    return new CreateMeetingsPermissionWatcher(m_roomId, m_isInDiscussion, userId(), engine(), parent);
}

Permission CreateMeetingsPermissionWatcher::determinePermission() const
{
    // Tested before the effective permissions are looked up, so a discussion is refused even to an
    // active administrator, who would have every flag there.
    if (m_isInDiscussion)
        return Permission::denied(QStringLiteral("Creating meetings in discussion is forbidden"));
    return Permission(isGranted(effectiveRoomPermissions(userId(), m_roomId, engine()).canCreateMeetings()), QString());
}
