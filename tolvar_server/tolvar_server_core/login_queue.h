#pragma once

#include "vudov_core/log_line_bound.h"

#include <QObject>
#include <QQueue>
#include <QString>

#include <functional>

class QHostAddress;

// The logins of one connection (a binary-protocol connection, or an HTTP
// socket for the web API's Basic checks), taken one at a time in arrival
// order: each derives a key for tens of milliseconds, and a peer that
// pipelines logins must neither hold more than one derivation thread nor
// have them answered out of order. A child of the connection's object, so it
// goes with it and the logins that wait go unanswered.
class LoginQueue : public QObject {
    Q_OBJECT

public:
    // Logins that may wait behind the running one; one more closes the
    // connection.
    static constexpr int DefaultMaxWaitingCount = 4;

    enum Admission {
        // Started now, or waiting its turn.
        Admitted,
        // The waiting logins were too many: the caller closes the connection.
        // The waiting ones are dropped; the running one ends unanswered.
        Overflowed,
        // After an overflow: dropped, nothing more to do.
        Closed,
    };

    explicit LoginQueue(QObject *parent, int maxWaitingCount = DefaultMaxWaitingCount,
                        qint64 logSummaryIntervalMs = LogLineBound::DefaultSummaryIntervalMs);

    // The connection object's queue, made at the first call.
    static LoginQueue *of(QObject *connection);

    // `start` runs now when no login runs, else after those before it have
    // finished; it must lead to finish() once its login is answered.
    Admission enqueue(std::function<void()> start);
    // The running login is answered: the next one starts.
    void finish();
    bool isRunning() const { return m_isRunning; }
    int waitingCount() const { return m_waiting.size(); }

    // Logs a refused login at info level within this connection's bound, so
    // that an administrator sees a guesser: the user name as the peer sent
    // it (quoted, control characters escaped, cut short), the peer address
    // and why. Never the password.
    void logFailure(const QString &userName, const QHostAddress &peerAddress, const QString &reason);

private:
    QQueue<std::function<void()>> m_waiting;
    int m_maxWaitingCount;
    bool m_isRunning = false;
    bool m_isClosed = false;
    LogLineBound m_failureLogBound;
};
