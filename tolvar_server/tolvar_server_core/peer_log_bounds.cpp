/*
 * Decides whether a line about a peer is written, with one bound per address group and kind of
 * line, and does so on the thread the bounds live on. log() finds the newest instance under
 * currentMutex(), then writes at once, asks admit() directly or queues both steps to the other
 * thread. admit() makes groups and bounds on demand and starts the sweep timer; dropIdleGroups()
 * stops it when no group is left.
 */
#include "tolvar_server_core/peer_log_bounds.h"

#include "vudov_network/peer_address_group.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>

#include <utility>

namespace {

QMutex &currentMutex()
{
    static QMutex mutex;
    return mutex;
}

// The bounds of the server made last; null when there is none.
PeerLogBounds *&current()
{
    static PeerLogBounds *bounds = nullptr;
    return bounds;
}

QString whatOf(PeerLogBounds::Kind kind, const QString &group)
{
    switch (kind) {
    case PeerLogBounds::FailedTlsHandshake:
        return QStringLiteral("Failed TLS handshakes from %1").arg(group);
    case PeerLogBounds::PreLoginFrameRefusal:
        return QStringLiteral("Frames refused before login from %1").arg(group);
    case PeerLogBounds::LoginOverflow:
    case PeerLogBounds::KindCount:
        break;
    }
    return QStringLiteral("Connections closed for their waiting logins from %1").arg(group);
}

} // namespace

PeerLogBounds::PeerLogBounds(QObject *parent, int firstLineCount, qint64 summaryIntervalMs)
    : QObject(parent)
    , m_firstLineCount(firstLineCount)
    , m_summaryIntervalMs(summaryIntervalMs)
{
    // A sweep every two intervals finds groups idle for two: with an interval of 60 s, a group
    // goes about 120 to 240 s after its last use.
    m_sweepTimer.setInterval(int(2 * summaryIntervalMs));
    connect(&m_sweepTimer, &QTimer::timeout, this, &PeerLogBounds::dropIdleGroups);
    QMutexLocker locker(&currentMutex());
    current() = this;
}

PeerLogBounds::~PeerLogBounds()
{
    QMutexLocker locker(&currentMutex());
    // A newer instance may have taken the place already; its pointer must stay.
    if (current() == this)
        current() = nullptr;
}

bool PeerLogBounds::admit(const QHostAddress &peerAddress, Kind kind)
{
    const QString key = PeerAddressGroup::keyOf(peerAddress);
    std::shared_ptr<Group> &entry = m_groups[key];
    if (!entry)
        entry = std::make_shared<Group>();
    Group &group = *entry;
    // Restarted for refused lines too, so a peer that keeps on causing them keeps its bounds and
    // does not get its first lines afresh.
    group.lastUse.start();
    std::unique_ptr<LogLineBound> &bound = group.bounds[kind];
    if (!bound)
        bound = std::make_unique<LogLineBound>(this, whatOf(kind, key), m_firstLineCount, m_summaryIntervalMs);
    if (!m_sweepTimer.isActive())
        m_sweepTimer.start();
    return bound->admit();
}

void PeerLogBounds::log(const QHostAddress &peerAddress, Kind kind, std::function<void()> write)
{
    QMutexLocker locker(&currentMutex());
    PeerLogBounds *bounds = current();
    if (bounds == nullptr) {
        // Unlocked before the callback: the mutex is not recursive, and a write that came back to
        // log() would deadlock.
        locker.unlock();
        write();
        return;
    }
    if (bounds->thread() == QThread::currentThread()) {
        locker.unlock();
        if (bounds->admit(peerAddress, kind))
            write();
        return;
    }
    // Queued under the lock: the bounds cannot go in between; bounds gone
    // before the call runs drop it.
    QMetaObject::invokeMethod(
        bounds,
        [bounds, peerAddress, kind, write = std::move(write)] {
            if (bounds->admit(peerAddress, kind))
                write();
        },
        Qt::QueuedConnection);
}

void PeerLogBounds::dropIdleGroups()
{
    // Idle for two intervals: a summary due was logged one interval after
    // the group's first unlogged line at the latest.
    for (auto it = m_groups.begin(); it != m_groups.end();) {
        if (it.value()->lastUse.elapsed() >= 2 * m_summaryIntervalMs)
            it = m_groups.erase(it);
        else
            ++it;
    }
    if (m_groups.isEmpty())
        m_sweepTimer.stop();
}
