#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"
#include "persistent_data_entities/text_message_type.h"

// Who may edit a message, change its meeting time or, given a new type, turn
// it into another kind: administrators and moderators any message of the
// room, authors their own with the edit right. A new type is judged first,
// for everybody.
class UpdateTextMessagePermissionWatcher : public PermissionWatcher {
public:
    UpdateTextMessagePermissionWatcher(qint64 textMessageId, qint64 userId, Engine *engine, QObject *parent = nullptr);
    UpdateTextMessagePermissionWatcher(qint64 textMessageId, TextMessageType newTextMessageType, qint64 userId,
                                       Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_textMessageId;
    bool m_hasNewTextMessageType;
    TextMessageType m_newTextMessageType;
};
