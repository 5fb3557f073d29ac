#pragma once

#include <QObject>
#include <QtGlobal>

#include "persistent_data_entities/user_intercom_summary.h"

class ConnectionPool;
class Engine;
class UserSession;
class UserSessionPool;

// Merges the intercom summaries of a user's sessions, tells the users who
// share a room with him whenever one changes, and empties the summary of a
// session that ends. One per server; main thread only.
class IntercomSummaryManager : public QObject {
    Q_OBJECT

public:
    // The pools and the engine outlive the manager.
    IntercomSummaryManager(UserSessionPool *userSessionPool, ConnectionPool *connectionPool, Engine *engine,
                           QObject *parent = nullptr);

    // The rooms of all the user's sessions; each list is a sorted set, so a
    // room two sessions listen in is listed once.
    UserIntercomSummary userIntercomSummary(qint64 userId) const;
    // The same over any pool: the presence manager, made before this one,
    // reads it too.
    static UserIntercomSummary mergedUserIntercomSummary(const UserSessionPool *userSessionPool, qint64 userId);

private slots:
    void onUserSessionIsAboutToBeDestroyed(UserSession *userSession);
    void onUserSessionUserIntercomSummaryChanged(UserSession *userSession);

private:
    UserSessionPool *m_userSessionPool;
    ConnectionPool *m_connectionPool;
    Engine *m_engine;
};
