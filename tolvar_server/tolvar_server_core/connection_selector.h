#pragma once

#include <QByteArray>
#include <QVector>

#include "tolvar_server_core/connection_list.h"

class ConnectionPool;
class Engine;
class UserSessionPool;

// Names the recipients of an event: the current (newest) connection of one
// session, of every session, of users, of a room's users, of the users who
// share a room with a user. Built on the stack and used within one call; it
// reads the pools and the engine and keeps nothing. Main thread only.
class ConnectionSelector {
public:
    // The engine serves the room and mutual-room selections only.
    ConnectionSelector(const UserSessionPool *userSessionPool, const ConnectionPool *connectionPool, Engine *engine)
        : m_userSessionPool(userSessionPool)
        , m_connectionPool(connectionPool)
        , m_engine(engine)
    {
    }

    // Empty when the session does not exist or has no connection.
    ConnectionList byUserSessionId(const QByteArray &userSessionId) const;
    ConnectionList ofAllUserSessions() const;
    ConnectionList byUserId(qint64 userId) const;
    // In the order of the ids, each connection once.
    ConnectionList byUserIds(const QVector<qint64> &userIds) const;
    // The same appended to *out: every step fills that one list, so a
    // fan-out to a room costs no container per user, session or connection.
    void appendByUserIds(const QVector<qint64> &userIds, ConnectionList *out) const;
    ConnectionList byRoomId(qint64 roomId) const;
    ConnectionList byUsersWithMutualRooms(qint64 userId) const;
    // Every administrator too, whether or not they share a room.
    ConnectionList byUsersWithMutualRoomsAndAdmins(qint64 userId) const;

private:
    const UserSessionPool *m_userSessionPool;
    const ConnectionPool *m_connectionPool;
    Engine *m_engine;
};
