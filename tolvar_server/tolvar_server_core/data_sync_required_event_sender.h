#pragma once

#include <QObject>
#include <QSet>
#include <QVector>

class ConnectionPool;
class Engine;
class QTimer;
class UserSessionPool;

// Collapses the many engine events of one operation (a room deletion, an
// import of users) into one DataSyncRequiredEvent per user: ids are
// collected in a set, and the event goes out once no id was added for the
// delay. Main thread only.
class DataSyncRequiredEventSender : public QObject {
    Q_OBJECT

public:
    static constexpr int DefaultDelayMs = 100;

    // The pools and the engine outlive the sender.
    DataSyncRequiredEventSender(UserSessionPool *userSessionPool, ConnectionPool *connectionPool, Engine *engine,
                                QObject *parent, int delayMs = DefaultDelayMs);

    // Adds the ids and starts the countdown again from the full delay.
    void addUserIds(const QVector<qint64> &userIds);
    // For the countdowns started from now on.
    void setDelayMs(int delayMs) { m_delayMs = delayMs; }

public slots:
    // Sends the event to every session of every collected user, then forgets them.
    void onService();

private:
    UserSessionPool *m_userSessionPool;
    ConnectionPool *m_connectionPool;
    Engine *m_engine;
    QSet<qint64> m_userIds;
    QTimer *m_timer;
    int m_delayMs;
};
