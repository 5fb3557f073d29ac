/*
 * Decides whether one user may create an issue at one place in a room. The constructor stores the
 * place and then runs the decision, which settles a discussion on its own and otherwise reads a
 * single flag from the user's effective room permissions.
 */
#include "permission_watchers/create_issues_permission_watcher.h"

#include "permission_watchers/effective_permissions.h"
#include "permission_watchers/message_place_flags.h"

using namespace permission_watchers_impl;

CreateIssuesPermissionWatcher::CreateIssuesPermissionWatcher(qint64 roomId, bool isInDiscussion, qint64 userId,
                                                             Engine *engine, QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_roomId(roomId)
    , m_isInDiscussion(isInDiscussion)
{
    // Comes after the member initialisers because the decision reads both fields.
    updatePermission();
}

PermissionWatcher *CreateIssuesPermissionWatcher::clone(QObject *parent) const
{
    return new CreateIssuesPermissionWatcher(m_roomId, m_isInDiscussion, userId(), engine(), parent);
}

Permission CreateIssuesPermissionWatcher::determinePermission() const
{
    if (m_isInDiscussion)
        return Permission::denied(QStringLiteral("Creating issues in discussion is forbidden"));
    return Permission(isGranted(effectiveRoomPermissions(userId(), m_roomId, engine()).canCreateIssues()), QString());
}
