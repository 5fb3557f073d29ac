/*
 * Decides whether a user may write a message of a given type at a given place in a room. An issue
 * or a meeting first has to pass the watcher for its own right, and then every type has to pass
 * the send flag of the place. A refusal from the inner watcher is handed on with its text.
 */
#include "permission_watchers/create_text_message_permission_watcher.h"

#include "permission_watchers/create_issues_permission_watcher.h"
#include "permission_watchers/create_meetings_permission_watcher.h"
#include "permission_watchers/effective_permissions.h"
#include "permission_watchers/message_place_flags.h"

using namespace permission_watchers_impl;

CreateTextMessagePermissionWatcher::CreateTextMessagePermissionWatcher(qint64 roomId, bool isInDiscussion,
                                                                       qint64 userId, Engine *engine, QObject *parent)
    : CreateTextMessagePermissionWatcher(roomId, isInDiscussion, TextMessageType::Regular, userId, engine, parent)
{
}

// The constructor without a type delegates here, so the decision runs once, after all three fields
// are set.
CreateTextMessagePermissionWatcher::CreateTextMessagePermissionWatcher(qint64 roomId, bool isInDiscussion,
                                                                       TextMessageType textMessageType, qint64 userId,
                                                                       Engine *engine, QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_roomId(roomId)
    , m_isInDiscussion(isInDiscussion)
    , m_textMessageType(textMessageType)
{
    updatePermission();
}

PermissionWatcher *CreateTextMessagePermissionWatcher::clone(QObject *parent) const
{
    return new CreateTextMessagePermissionWatcher(m_roomId, m_isInDiscussion, m_textMessageType, userId(), engine(),
                                                  parent);
}

Permission CreateTextMessagePermissionWatcher::determinePermission() const
{
    if (m_textMessageType == TextMessageType::Issue) {
        // A temporary watcher decides as it is constructed and is gone after this statement; only
        // its result is kept. For an issue in a discussion that result carries the refusal text
        // about discussions, and the send flag is not looked at.
        const Permission issues =
            CreateIssuesPermissionWatcher(m_roomId, m_isInDiscussion, userId(), engine()).permission();
        if (!issues.isGranted())
            return issues;
    } else if (m_textMessageType == TextMessageType::Meeting) {
        const Permission meetings =
            CreateMeetingsPermissionWatcher(m_roomId, m_isInDiscussion, userId(), engine()).permission();
        if (!meetings.isGranted())
            return meetings;
    }
    return Permission(canSendTextMessages(effectiveRoomPermissions(userId(), m_roomId, engine()), m_isInDiscussion),
                      QString());
}
