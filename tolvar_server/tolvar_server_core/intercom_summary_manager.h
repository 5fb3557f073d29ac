#pragma once

#include <QObject>
#include <QtGlobal>

#include "persistent_data_entities/user_intercom_summary.h"

class TolvarServer;
class UserSession;

// Merges the intercom summaries of a user's sessions, tells the users who
// share a room with him whenever one changes, and empties the summary of a
// session that ends. One per server; main thread only.
class IntercomSummaryManager : public QObject {
    Q_OBJECT

public:
    explicit IntercomSummaryManager(TolvarServer *server);

    // The rooms of all the user's sessions; each list is a sorted set, so a
    // room two sessions listen in is listed once.
    UserIntercomSummary userIntercomSummary(qint64 userId) const;

private slots:
    void onUserSessionIsAboutToBeDestroyed(UserSession *userSession);
    void onUserSessionUserIntercomSummaryChanged(UserSession *userSession);

private:
    TolvarServer *m_server;
};
