/*
 * Decides whether a user may set the properties of one issue message. The message, the requester
 * and his membership of its room must exist, in that order, because each refusal names what is
 * missing and the room id comes from the message. After that the rule for editing the message is
 * asked, then authorship or assignment, and last the room right over unrelated issues.
 */
#include "permission_watchers/set_issue_property_permission_watcher.h"

#include "engine/engine_util.h"
#include "permission_watchers/effective_permissions.h"
#include "permission_watchers/message_place_flags.h"
#include "permission_watchers/update_text_message_permission_watcher.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_to_room_relation.h"

SetIssuePropertyPermissionWatcher::SetIssuePropertyPermissionWatcher(qint64 textMessageId, qint64 userId,
                                                                     Engine *engine, QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_textMessageId(textMessageId)
{
    updatePermission();
}

PermissionWatcher *SetIssuePropertyPermissionWatcher::clone(QObject *parent) const
{
    return new SetIssuePropertyPermissionWatcher(m_textMessageId, userId(), engine(), parent);
}

Permission SetIssuePropertyPermissionWatcher::determinePermission() const
{
    const TextMessage message = findTextMessage(m_textMessageId);
    if (message.isNull())
        return Permission::denied(textMessageNotFoundText(m_textMessageId));
    if (requester().isNull())
        return Permission::denied(userNotFoundText(userId()));
    if (findRelation(userId(), message.roomId()).isNull())
        return Permission::denied(userToRoomRelationNotFoundText(userId(), message.roomId()));
    // A temporary watcher answers the edit rule for the same message and user. Its refusal is not
    // final, since the checks below can still grant.
    if (UpdateTextMessagePermissionWatcher(m_textMessageId, userId(), engine()).permission().isGranted())
        return Permission::granted();
    if (message.textMessageType() != TextMessageType::Issue)
        return Permission::denied(QStringLiteral("Issue expected"));
    if (message.userId() == userId() || message.properties().issueAssignees().contains(userId()))
        return Permission::granted();
    // Reached by members who are neither author nor assignee; a refusal from here carries no text.
    return Permission(
        permission_watchers_impl::isGranted(
            effectiveRoomPermissions(userId(), message.roomId(), engine()).canChangePropertiesOfUnrelatedIssues()),
        QString());
}
