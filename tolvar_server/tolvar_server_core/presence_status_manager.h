#pragma once

#include <QHash>
#include <QObject>
#include <QtGlobal>

#include "persistent_data_entities/flat_set.h"
#include "persistent_data_entities/presence_status.h"
#include "tolvar_server_core/user_session_pool.h"

class Connection;
class ConnectionPool;
class Engine;
class EngineEvent;

// The presence every other user sees for a user: the status he chose,
// turned into Away while all his sessions are idle or unconnected and into
// BusyMeeting while one listens or talks in an intercom. Recomputed in the
// event-loop turn after anything that could change it, and announced only on
// change to the users who share a room with him and to every administrator.
// An announcement reads only those users: the membership store's mutual-room
// ids and the administrators' ids, which are read whole once and then kept
// by the user events. One per server; main thread only.
class PresenceStatusManager : public QObject {
    Q_OBJECT

public:
    // The pools and the engine (null in the socket-level tests) outlive the
    // manager.
    PresenceStatusManager(UserSessionPool *userSessionPool, ConnectionPool *connectionPool, Engine *engine,
                          QObject *parent = nullptr);

    // Replaces the user's earlier choice.
    void setPresenceStatus(qint64 userId, PresenceStatus presenceStatus);
    // Computed and stored, without an event, when the user has none yet.
    PresenceStatus finalPresenceStatus(qint64 userId);
    PresenceStatus calculateFinalPresenceStatus(qint64 userId) const;
    // An idle session counts, and so does one that no connection carries.
    bool isEveryUserSessionIsIdleOrNoConnections(const UserSessionList &userSessions) const;

public slots:
    void onUserSessionIdSet(Connection *connection);
    void scheduleRefresh(UserSession *userSession);
    void scheduleRefreshByUserId(qlonglong userId);
    void refreshFinalPresenceStatus(qlonglong userId);

private:
    void onEngineEvent(const EngineEvent &event);
    const FlatSet<qint64> &administratorIds();

    UserSessionPool *m_userSessionPool;
    ConnectionPool *m_connectionPool;
    Engine *m_engine;
    QHash<qint64, PresenceStatus> m_setStatuses;
    QHash<qint64, PresenceStatus> m_finalStatuses;
    bool m_hasAdministratorIds = false;
    FlatSet<qint64> m_administratorIds;
};
