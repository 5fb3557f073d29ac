#pragma once

#include <QObject>
#include <QtGlobal>

#include <optional>

#include "permission_watchers/permission.h"

class Attachment;
class Engine;
class EngineEvent;
class Room;
class TextMessage;
class User;
class UserToRoomRelation;

// The base of every permission rule: who asks, the engine to read from and,
// in the subclasses, the subject of the request. A watcher decides when it is
// made and again on every engine event while it lives, and signals each
// change of its decision. Rules only read through the engine.
class PermissionWatcher : public QObject {
    Q_OBJECT

public:
    // The engine is not owned and outlives the watcher.
    PermissionWatcher(qint64 userId, Engine *engine, QObject *parent);

    // A watcher of the same class over the same requester, engine and
    // subject; it decides at construction like any other.
    virtual PermissionWatcher *clone(QObject *parent) const = 0;

    Permission permission() const { return m_permission; }
    // Asks the rule again; emits changed when the answer differs.
    void updatePermission();

signals:
    void changed();

protected:
    // The rule. The base refuses without a reason and logs that a subclass
    // forgot it.
    virtual Permission determinePermission() const;
    // Re-decides on every event.
    virtual void onEngineEvent(const EngineEvent &event);

    qint64 userId() const { return m_userId; }
    Engine *engine() const { return m_engine; }

    User requester() const;
    User findUser(qint64 userId) const;
    Room findRoom(qint64 roomId) const;
    UserToRoomRelation findRelation(qint64 userId, qint64 roomId) const;
    TextMessage findTextMessage(qint64 textMessageId) const;
    Attachment findAttachment(qint64 attachmentId) const;

    // The refusal of a requester who is missing or not Active; none for an
    // active one.
    std::optional<Permission> inactiveRequesterRefusal(const User &user) const;
    // Looks up the attachment and its text message; the refusal naming the
    // first one missing, or none when both exist.
    std::optional<Permission> missingAttachmentOrTextMessage(qint64 attachmentId, Attachment *attachment,
                                                             TextMessage *message) const;

    // False, with one critical line, when the requester is no member.
    bool isRoomModerator(qint64 roomId) const;
    bool isRequesterActiveAdmin() const;
    // The rule of editing and deleting a message that exists: active
    // administrators and the room's moderators any, its author with the
    // edit-or-delete-own right of its place.
    Permission editOrDeleteTextMessagePermission(const TextMessage &message) const;
    static bool isActiveAdmin(const User &user);

private:
    qint64 m_userId;
    Engine *m_engine;
    Permission m_permission;
};
