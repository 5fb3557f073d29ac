#pragma once

#include <QByteArray>
#include <QString>

#include "persistent_data_entities/room_permissions.h"

// A room's own layer of room permissions and its membership flags. Blob keys:
// 1 specific permissions (ByteArray holding the permissions blob), 2 auto-add
// new users, 3 self-add, 4 self-remove (Bool each).
class RoomProperties {
public:
    enum Key : qint16 {
        SpecificRoomPermissionsKey = 1,
        AutoAddNewUsersToThisRoomKey = 2,
        CanUserSelfAddToThisRoomKey = 3,
        CanUserSelfRemoveFromThisRoomKey = 4,
    };

    RoomProperties() = default;

    const RoomPermissions &specificRoomPermissions() const { return m_specificRoomPermissions; }
    bool autoAddNewUsersToThisRoom() const { return m_autoAddNewUsersToThisRoom; }
    bool canUserSelfAddToThisRoom() const { return m_canUserSelfAddToThisRoom; }
    bool canUserSelfRemoveFromThisRoom() const { return m_canUserSelfRemoveFromThisRoom; }

    void setSpecificRoomPermissions(const RoomPermissions &value) { m_specificRoomPermissions = value; }
    void setAutoAddNewUsersToThisRoom(bool value) { m_autoAddNewUsersToThisRoom = value; }
    void setCanUserSelfAddToThisRoom(bool value) { m_canUserSelfAddToThisRoom = value; }
    void setCanUserSelfRemoveFromThisRoom(bool value) { m_canUserSelfRemoveFromThisRoom = value; }

    QByteArray toByteArray() const;
    // Bytes that are not an ArgMap give the defaults (self-removal allowed).
    static RoomProperties fromByteArray(const QByteArray &bytes);

    QString toString() const;

private:
    RoomPermissions m_specificRoomPermissions;
    bool m_autoAddNewUsersToThisRoom = false;
    bool m_canUserSelfAddToThisRoom = false;
    // Leaving a room is allowed unless the room says otherwise; joining is not.
    bool m_canUserSelfRemoveFromThisRoom = true;
};
