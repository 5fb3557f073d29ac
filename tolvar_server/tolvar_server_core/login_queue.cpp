/*
 * Runs the start functions it is given one at a time. enqueue() calls the first at once and keeps
 * later ones in m_waiting; finish() starts the next. An overflow sets m_isClosed, which is not
 * cleared again, so from then on nothing new starts.
 */
#include "tolvar_server_core/login_queue.h"

#include "vudov_core/peer_text.h"

#include <QHostAddress>
#include <QtDebug>

namespace {

// More than any user name the validators accept.
constexpr int MaxLoggedUserNameLength = 160;

// The name as a log line can carry it: it cannot break the line, and a
// megabyte of name is not written ten times.
QString loggable(const QString &userName)
{
    if (userName.size() <= MaxLoggedUserNameLength)
        return PeerText::quotedForLog(userName);
    return PeerText::quotedForLog(userName.left(MaxLoggedUserNameLength)
                                  + QStringLiteral("... (%1 characters)").arg(userName.size()));
}

} // namespace

LoginQueue::LoginQueue(QObject *parent, int maxWaitingCount, qint64 logSummaryIntervalMs)
    : QObject(parent)
    , m_maxWaitingCount(maxWaitingCount)
    , m_failureLogBound(this, QStringLiteral("Failed logins of this connection"), LogLineBound::DefaultFirstLineCount,
                        logSummaryIntervalMs)
{
}

LoginQueue *LoginQueue::of(QObject *connection)
{
    // Looked up among direct children only, so a queue that belongs to an object further down is
    // not taken for this one's.
    auto *queue = connection->findChild<LoginQueue *>(QString(), Qt::FindDirectChildrenOnly);
    return queue != nullptr ? queue : new LoginQueue(connection);
}

LoginQueue::Admission LoginQueue::enqueue(std::function<void()> start)
{
    if (m_isClosed)
        return Closed;
    if (!m_isRunning) {
        // Set before the call: a start that calls finish() before it returns would otherwise have
        // its reset overwritten, and later logins would wait for ever.
        m_isRunning = true;
        start();
        return Admitted;
    }
    // With a maximum of 4, one login runs and four wait; the next call drops those four along with
    // its own.
    if (m_waiting.size() >= m_maxWaitingCount) {
        m_isClosed = true;
        m_waiting.clear();
        return Overflowed;
    }
    m_waiting.enqueue(std::move(start));
    return Admitted;
}

void LoginQueue::finish()
{
    m_isRunning = false;
    if (m_isClosed || m_waiting.isEmpty())
        return;
    m_isRunning = true;
    m_waiting.dequeue()();
}

void LoginQueue::logFailure(const QString &userName, const QHostAddress &peerAddress, const QString &reason)
{
    if (m_failureLogBound.admit())
        qInfo().noquote() << "Login failed for user" << loggable(userName) << "from" << peerAddress.toString() + ":"
                          << reason;
}
