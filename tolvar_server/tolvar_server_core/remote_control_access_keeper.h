#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QVector>
#include <QtGlobal>

class ConnectionList;
class ConnectionPool;
class Engine;
class UserSession;
class UserSessionPool;

// The users a session's user lets control the screen he shares from that
// session, per room, and the RemoteControlEnabledEvents that tell them when
// they gain or lose control. Owned and deleted by its session; main thread
// only.
class RemoteControlAccessKeeper : public QObject {
    Q_OBJECT

public:
    // The session outlives the keeper, so the id reference stays valid.
    // The pools and the engine are the session's.
    RemoteControlAccessKeeper(UserSessionPool *userSessionPool, ConnectionPool *connectionPool, Engine *engine,
                              const QByteArray &userSessionId);

    // Sorted and without repeats before it is stored; an empty list takes
    // the room away.
    void setRemoteControlEnabled(qint64 roomId, QVector<qint64> enabledUserIds);
    void onScreenSharingFinished(qint64 roomId);
    bool isRemoteControlEnabled(qint64 userId, qint64 roomId) const;

    // Per room, ascending; never an empty vector.
    const QMap<qint64, QVector<qint64>> &enabledUserIdsByRoomId() const { return m_enabledUserIdsByRoomId; }

private:
    void followPoolWhileGranting();
    void disableAll();
    void onUserSessionCreated(const QByteArray &userSessionId);
    void onPoolUserSessionCreated(UserSession *userSession);
    void onPoolUserSessionIsAboutToBeDestroyed(UserSession *userSession);
    // The user id of the keeper's session, -1 once the pool lost it.
    qint64 allowerUserId() const;
    void send(qint64 roomId, const QVector<qint64> &enabledUserIds, const ConnectionList &recipients) const;
    void sendToUsers(qint64 roomId, const QVector<qint64> &enabledUserIds, const QVector<qint64> &userIds) const;

    UserSessionPool *m_userSessionPool;
    ConnectionPool *m_connectionPool;
    Engine *m_engine;
    const QByteArray &m_userSessionId;
    QMap<qint64, QVector<qint64>> m_enabledUserIdsByRoomId;
    QMetaObject::Connection m_createdConnection;
    QMetaObject::Connection m_destroyedConnection;
};
