/*
 * Decides whether one user may edit a given message or turn it into another type. Each constructor
 * stores its arguments and then calls updatePermission(). determinePermission() looks the message
 * up, judges a requested new type first and leaves the remaining decision to
 * editOrDeleteTextMessagePermission(). A flag records whether a new type was given, and clone()
 * uses it to pick the matching constructor.
 */
#include "permission_watchers/update_text_message_permission_watcher.h"

#include "engine/engine_util.h"
#include "permission_watchers/create_issues_permission_watcher.h"
#include "permission_watchers/create_meetings_permission_watcher.h"
#include "persistent_data_entities/text_message.h"

// Regular merely fills the type field here: with the flag false, neither clone() nor
// determinePermission() reads it.
UpdateTextMessagePermissionWatcher::UpdateTextMessagePermissionWatcher(qint64 textMessageId, qint64 userId,
                                                                       Engine *engine, QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_textMessageId(textMessageId)
    , m_hasNewTextMessageType(false)
    , m_newTextMessageType(TextMessageType::Regular)
{
    // Runs last, when the fields that determinePermission() reads are set. During the base
    // constructor a virtual call would not reach this class's override.
    updatePermission();
}

UpdateTextMessagePermissionWatcher::UpdateTextMessagePermissionWatcher(qint64 textMessageId,
                                                                       TextMessageType newTextMessageType,
                                                                       qint64 userId, Engine *engine, QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_textMessageId(textMessageId)
    , m_hasNewTextMessageType(true)
    , m_newTextMessageType(newTextMessageType)
{
    updatePermission();
}

PermissionWatcher *UpdateTextMessagePermissionWatcher::clone(QObject *parent) const
{
    // Passing the filler type on would turn a plain edit into a type change, which is refused for
    // a message that is Regular already.
    if (m_hasNewTextMessageType)
        return new UpdateTextMessagePermissionWatcher(m_textMessageId, m_newTextMessageType, userId(), engine(),
                                                      parent);
    return new UpdateTextMessagePermissionWatcher(m_textMessageId, userId(), engine(), parent);
}

Permission UpdateTextMessagePermissionWatcher::determinePermission() const
{
    const TextMessage message = findTextMessage(m_textMessageId);
    if (message.isNull())
        return Permission::denied(textMessageNotFoundText(m_textMessageId));
    if (m_hasNewTextMessageType) {
        // Applies to administrators and authors alike: asking for Issue on a message that is an
        // Issue is denied before any right is looked at.
        if (m_newTextMessageType == message.textMessageType())
            return Permission::denied(QStringLiteral("Text message is already has the same text message type"));
        // Types other than Issue and Meeting keep this granted value, as they need no creation
        // right.
        Permission typeRule = Permission::granted();
        if (m_newTextMessageType == TextMessageType::Issue)
            typeRule = CreateIssuesPermissionWatcher(message.roomId(), message.isInDiscussion(), userId(), engine())
                           .permission();
        else if (m_newTextMessageType == TextMessageType::Meeting)
            typeRule = CreateMeetingsPermissionWatcher(message.roomId(), message.isInDiscussion(), userId(), engine())
                           .permission();
        // Only a refusal ends the check here. Turning a message into an Issue therefore takes both
        // the right to create issues in its place and the right to edit it.
        if (!typeRule.isGranted())
            return typeRule;
    }
    return editOrDeleteTextMessagePermission(message);
}
