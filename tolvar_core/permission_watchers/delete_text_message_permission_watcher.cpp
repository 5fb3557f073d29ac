/*
 * Decides whether a user may delete one message. It only finds the message; the rule itself is the
 * inherited one for editing or deleting, so a change there changes this watcher too.
 */
#include "permission_watchers/delete_text_message_permission_watcher.h"

#include "engine/engine_util.h"
#include "persistent_data_entities/text_message.h"

DeleteTextMessagePermissionWatcher::DeleteTextMessagePermissionWatcher(qint64 textMessageId, qint64 userId,
                                                                       Engine *engine, QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_textMessageId(textMessageId)
{
    updatePermission();
}

PermissionWatcher *DeleteTextMessagePermissionWatcher::clone(QObject *parent) const
{
    return new DeleteTextMessagePermissionWatcher(m_textMessageId, userId(), engine(), parent);
}

Permission DeleteTextMessagePermissionWatcher::determinePermission() const
{
    const TextMessage message = findTextMessage(m_textMessageId);
    // A missing message is refused by its id, and the inherited rule gets only a message that was
    // found.
    if (message.isNull())
        return Permission::denied(textMessageNotFoundText(m_textMessageId));
    return editOrDeleteTextMessagePermission(message);
}
