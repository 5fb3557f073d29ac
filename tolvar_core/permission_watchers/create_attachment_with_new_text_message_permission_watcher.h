#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may send files into a room as a new message: a member with the
// send-files right of the place.
class CreateAttachmentWithNewTextMessagePermissionWatcher : public PermissionWatcher {
public:
    CreateAttachmentWithNewTextMessagePermissionWatcher(qint64 roomId, bool isInDiscussion, qint64 userId,
                                                        Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_roomId;
    bool m_isInDiscussion;
};
