#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may set his reaction to a message: a member of its room with the
// react right of the message's place.
class ReactToTextMessagePermissionWatcher : public PermissionWatcher {
public:
    ReactToTextMessagePermissionWatcher(qint64 textMessageId, qint64 userId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_textMessageId;
};
