#pragma once

#include <QObject>

class ConnectionPool;
class QTimer;

// Ends the application when no client connection has existed for the idle
// time-out: counting while there is none, waiting while there are some. The
// count-down is never restarted while it runs. Main thread only.
class TolvarServerIdleDetector : public QObject {
    Q_OBJECT

public:
    // Starts counting at once unless a connection exists already.
    TolvarServerIdleDetector(int idleTimeoutInSeconds, ConnectionPool *connectionPool, QObject *parent = nullptr);
    // The same in milliseconds, so that tests can scale the time-out down.
    TolvarServerIdleDetector(qint64 idleTimeoutInMillis, ConnectionPool *connectionPool, QObject *parent = nullptr);

private slots:
    void checkConnections();
    void onIdleTimeout();

private:
    ConnectionPool *m_connectionPool;
    QTimer *m_idleTimer;
};
