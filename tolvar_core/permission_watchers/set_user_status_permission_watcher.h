#pragma once

#include <QObject>
#include <QVector>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"
#include "persistent_data_entities/user_status.h"

// Who may change another user's status: active administrators, from one of
// the allowed current statuses and along an allowed transition.
class SetUserStatusPermissionWatcher : public PermissionWatcher {
public:
    SetUserStatusPermissionWatcher(qint64 targetUserId, const QVector<UserStatus> &allowedCurrentStatuses,
                                   UserStatus newStatus, qint64 userId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_targetUserId;
    QVector<UserStatus> m_allowedCurrentStatuses;
    UserStatus m_newStatus;
};
