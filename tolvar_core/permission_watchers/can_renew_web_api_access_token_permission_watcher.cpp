/*
 * Decides who may renew the web API access token of the target user. The tests run from the widest
 * right to the narrowest: active administrators pass for any target, others only for themselves
 * and only when their effective global permissions grant it.
 */
#include "permission_watchers/can_renew_web_api_access_token_permission_watcher.h"

#include "permission_watchers/effective_permissions.h"

CanRenewWebApiAccessTokenPermissionWatcher::CanRenewWebApiAccessTokenPermissionWatcher(qint64 targetUserId,
                                                                                       qint64 userId, Engine *engine,
                                                                                       QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_targetUserId(targetUserId)
{
    updatePermission();
}

PermissionWatcher *CanRenewWebApiAccessTokenPermissionWatcher::clone(QObject *parent) const
{
    return new CanRenewWebApiAccessTokenPermissionWatcher(m_targetUserId, userId(), engine(), parent);
}

Permission CanRenewWebApiAccessTokenPermissionWatcher::determinePermission() const
{
    if (isRequesterActiveAdmin())
        return Permission::granted();
    if (m_targetUserId != userId())
        return Permission::denied();
    // From here on requester and target are the same user, so the requester's permissions are also
    // the target's. States other than Granted deny, with an empty text.
    return Permission(effectiveGlobalPermissions(userId(), engine()).canRenewWebApiAccessToken()
                          == PermissionState::Granted,
                      QString());
}
