#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QObject>
#include <QString>
#include <QVector>

#include <memory>

#include "persistent_data_entities/client_os_type.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/user_session.h"

class ConnectionPool;
class Engine;

namespace tolvar_server_core_impl {
class DeadlineList;
}

using UserSessionList = QList<UserSession *>;

// Every user session of the server, found by id, id hash, user and room.
// Re-emits the sessions' signals so that the managers follow all sessions
// through one object, and decides when a session's last connection goes
// whether the session stays. Main thread only.
class UserSessionPool : public QObject {
    Q_OBJECT

public:
    // Detached sessions (no connection, kept for their push token) a user may
    // have per client OS type; the oldest beyond it go. Clients can log in
    // with new push tokens at will, and each detached session would stay for
    // the server's whole life.
    static constexpr int DefaultMaxDetachedUserSessionsPerOsType = 4;

    // The connection pool outlives this pool: the sessions' ends delete
    // their connections there. The engine (null in the socket-level tests)
    // gives the rooms' users.
    UserSessionPool(ConnectionPool *connectionPool, Engine *engine, QObject *parent = nullptr);
    // The sessions go while the indexes they leave still exist.
    ~UserSessionPool() override;

    UserSession *createUserSession(qint64 userId, ClientOsType clientOsType, const QString &clientDeviceToken,
                                   bool isClientSignedByProductionCertificate);
    // Null when not found.
    UserSession *userSessionById(const QByteArray &userSessionId) const;
    UserSession *userSessionByIdHash(const QByteArray &userSessionIdHash) const;
    UserSessionList userSessions() const;
    int userSessionCount() const { return m_userSessionsById.size(); }
    // Most recently created first.
    UserSessionList userSessionsByUserId(qint64 userId) const;
    // The same appended to *out, with no container of its own: a fan-out
    // fills one list through every step.
    void appendUserSessionsByUserId(qint64 userId, UserSessionList *out) const;
    // The users' lists joined in the given order; a repeated id repeats its
    // sessions.
    UserSessionList userSessionsByUserIds(const QVector<qint64> &userIds) const;
    // The sessions of the rooms' users, each once, in order of discovery.
    UserSessionList userSessionsByRoomIds(const QVector<qint64> &roomIds) const;

    // For the sessions created from now on.
    void setUdpCryptKeyRenewalIntervalMs(int intervalMs) { m_udpCryptKeyRenewalIntervalMs = intervalMs; }
    void setMaxDetachedUserSessionsPerOsType(int maxCount) { m_maxDetachedUserSessionsPerOsType = maxCount; }

signals:
    void userSessionCreated(UserSession *userSession);
    // The session is still in every index.
    void userSessionIsAboutToBeDestroyed(UserSession *userSession);
    void userSessionIdleStateChanged(UserSession *userSession);
    void userSessionUserIntercomSummaryChanged(UserSession *userSession);
    void userSessionClientSettingsChanged(UserSession *userSession);
    void userSessionUdpCryptKeyChanged(UserSession *userSession);
    void lastConnectionForUserSessionIsAboutToBeDestroyed(UserSession *userSession);

private slots:
    void onUserSessionIsAboutToBeDestroyed(UserSession *userSession);
    void onUserSessionIdleStateChanged();
    void onUserSessionUserIntercomSummaryChanged();
    void onConnectionIsAboutToBeDestroyed(Connection *connection);

private:
    void removeDetachedBeyondLimit(UserSession *detached);

    ConnectionPool *m_connectionPool;
    Engine *m_engine;
    QHash<QByteArray, UserSession *> m_userSessionsById;
    QHash<QByteArray, UserSession *> m_userSessionsByIdHash;
    QMultiHash<qint64, UserSession *> m_userSessionsByUserId;
    int m_udpCryptKeyRenewalIntervalMs = UserSession::DefaultUdpCryptKeyRenewalIntervalMs;
    int m_maxDetachedUserSessionsPerOsType = DefaultMaxDetachedUserSessionsPerOsType;
    // Every session's next UDP key, under one timer.
    std::unique_ptr<tolvar_server_core_impl::DeadlineList> m_udpCryptKeyRenewals;
};
