#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"
#include "persistent_data_entities/text_message_type.h"

// Who may write a message into a room, in its main thread or in the discussion
// under a message; an issue or a meeting also needs its own right.
class CreateTextMessagePermissionWatcher : public PermissionWatcher {
public:
    CreateTextMessagePermissionWatcher(qint64 roomId, bool isInDiscussion, qint64 userId, Engine *engine,
                                       QObject *parent = nullptr);
    CreateTextMessagePermissionWatcher(qint64 roomId, bool isInDiscussion, TextMessageType textMessageType,
                                       qint64 userId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_roomId;
    bool m_isInDiscussion;
    TextMessageType m_textMessageType;
};
