#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <list>

class HttpSession;

// The sweep and bounds of a session pool. Tests shorten them.
struct HttpSessionPoolLimits {
    static constexpr int DefaultSweepIntervalMs = 60000;
    static constexpr qint64 DefaultIdleLimitMs = 3600000;
    // Clients that drop the cookie make a session per request: without a
    // bound, an hour of them would fill the memory.
    static constexpr int DefaultMaxSessions = 10000;

    int sweepIntervalMs = DefaultSweepIntervalMs;
    qint64 idleLimitMs = DefaultIdleLimitMs;
    int maxSessions = DefaultMaxSessions;
};

// The sessions of one server, found by id; idle ones are invalidated by a
// periodic sweep, and the least recently touched one when the pool is full.
class HttpSessionPool : public QObject {
    Q_OBJECT

public:
    // Makes a session with no parent, which the pool adopts.
    using SessionFactory = std::function<HttpSession *()>;

    HttpSessionPool(QObject *parent, SessionFactory createSession,
                    const HttpSessionPoolLimits &limits = HttpSessionPoolLimits());

    // A new session from the factory, adopted and stored.
    HttpSession *createSession();
    // The session stored under the id, or null.
    HttpSession *session(const QString &id) const;
    int size() const { return m_sessions.size(); }

public slots:
    void service();
    // Invalidates every session idle for more than the limit at that time.
    void service(qint64 nowUtcMillis);
    void onHttpSessionInvalidated(HttpSession *session);

private:
    void onHttpSessionTouched(HttpSession *session);

    struct Entry {
        HttpSession *session;
        std::list<HttpSession *>::iterator recency;
    };

    SessionFactory m_createSession;
    QHash<QString, Entry> m_sessions;
    // Least recently touched first.
    std::list<HttpSession *> m_recency;
    HttpSessionPoolLimits m_limits;
    bool m_fullWarned = false;
};
