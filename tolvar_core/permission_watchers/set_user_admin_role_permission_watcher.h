#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may give or take another user's administrator role: active
// administrators, and only as a change.
class SetUserAdminRolePermissionWatcher : public PermissionWatcher {
public:
    SetUserAdminRolePermissionWatcher(qint64 targetUserId, bool isAdmin, qint64 userId, Engine *engine,
                                      QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_targetUserId;
    bool m_isAdmin;
};
