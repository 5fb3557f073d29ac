/*
 * Keeps each session in a hash by id and in a list by order of use; the hash entry stores the list
 * position, so moving or removing a session needs no search. A full pool and the periodic sweep
 * both end sessions through invalidate(), whose signal comes back to this class to drop both
 * records and delete the object later.
 */
#include "http_server_core/http_session_pool.h"

#include "http_server_core/http_deferred_delete.h"
#include "http_server_core/http_session.h"

#include <QDateTime>
#include <QDebug>
#include <QTimer>

#include <utility>

HttpSessionPool::HttpSessionPool(QObject *parent, SessionFactory createSession, const HttpSessionPoolLimits &limits)
    : QObject(parent)
    , m_createSession(std::move(createSession))
    , m_limits(limits)
{
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, qOverload<>(&HttpSessionPool::service));
    timer->start(m_limits.sweepIntervalMs);
}

HttpSession *HttpSessionPool::createSession()
{
    if (m_sessions.size() >= m_limits.maxSessions && !m_recency.empty()) {
        if (!m_fullWarned) {
            m_fullWarned = true;
            qWarning().nospace() << "HTTP session pool full at " << m_limits.maxSessions
                                 << " sessions: the least recently used ones are invalidated.";
        }
        // The signal is handled before this call returns, so the oldest entry is already gone when
        // the new one is stored.
        m_recency.front()->invalidate();
    }
    HttpSession *session = m_createSession();
    session->setParent(this);
    connect(session, &HttpSession::invalidated, this, &HttpSessionPool::onHttpSessionInvalidated);
    connect(session, &HttpSession::touched, this, &HttpSessionPool::onHttpSessionTouched);
    // Under an id already stored, insert() replaces the hash entry, so the old list node has to go
    // first or nothing would point to it any more.
    const auto existing = m_sessions.constFind(session->id());
    if (existing != m_sessions.constEnd())
        m_recency.erase(existing->recency);
    m_sessions.insert(session->id(), Entry {session, m_recency.insert(m_recency.end(), session)});
    return session;
}

HttpSession *HttpSessionPool::session(const QString &id) const
{
    const auto found = m_sessions.constFind(id);
    return found == m_sessions.constEnd() ? nullptr : found->session;
}

void HttpSessionPool::service()
{
    service(QDateTime::currentMSecsSinceEpoch());
}

void HttpSessionPool::service(qint64 nowUtcMillis)
{
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        HttpSession *session = it->session;
        // Invalidation removes the entry: step past it first.
        ++it;
        // With the default limit of 3600000 ms, a session idle for exactly an hour stays and one
        // idle a millisecond longer goes.
        if (nowUtcMillis - session->lastAccessTime() > m_limits.idleLimitMs)
            session->invalidate();
    }
}

void HttpSessionPool::onHttpSessionInvalidated(HttpSession *session)
{
    const auto found = m_sessions.find(session->id());
    // The pointer is compared too: a session whose entry was replaced under the same id must not
    // remove its successor's.
    if (found != m_sessions.end() && found->session == session) {
        m_recency.erase(found->recency);
        m_sessions.erase(found);
    }
    HttpDeferredDelete::deleteSoon(session);
}

void HttpSessionPool::onHttpSessionTouched(HttpSession *session)
{
    const auto found = m_sessions.constFind(session->id());
    if (found != m_sessions.constEnd() && found->session == session)
        m_recency.splice(m_recency.end(), m_recency, found->recency);
}
