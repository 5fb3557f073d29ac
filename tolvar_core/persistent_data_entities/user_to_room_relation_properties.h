#pragma once

#include <QByteArray>
#include <QString>

#include "persistent_data_entities/room_permissions.h"

// A member's own settings for one room. Blob keys: 1 moderator, 2 archived,
// 3 pinned, 4 notifications muted (Bool each), 5 personal room permissions
// (ByteArray holding the permissions blob).
class UserToRoomRelationProperties {
public:
    enum Key : qint16 {
        IsModeratorKey = 1,
        IsArchivedKey = 2,
        IsPinnedKey = 3,
        IsNotificationsMutedKey = 4,
        PersonalRoomPermissionsKey = 5,
    };

    UserToRoomRelationProperties() = default;

    bool isModerator() const { return m_isModerator; }
    bool isArchived() const { return m_isArchived; }
    bool isPinned() const { return m_isPinned; }
    bool isNotificationsMuted() const { return m_isNotificationsMuted; }
    const RoomPermissions &personalRoomPermissions() const { return m_personalRoomPermissions; }

    void setIsModerator(bool value) { m_isModerator = value; }
    void setIsArchived(bool value) { m_isArchived = value; }
    void setIsPinned(bool value) { m_isPinned = value; }
    void setIsNotificationsMuted(bool value) { m_isNotificationsMuted = value; }
    void setPersonalRoomPermissions(const RoomPermissions &value) { m_personalRoomPermissions = value; }

    QByteArray toByteArray() const;
    // Bytes that are not an ArgMap give the defaults.
    static UserToRoomRelationProperties fromByteArray(const QByteArray &bytes);

    QString toString() const;

private:
    bool m_isModerator = false;
    bool m_isArchived = false;
    bool m_isPinned = false;
    bool m_isNotificationsMuted = false;
    RoomPermissions m_personalRoomPermissions;
};
