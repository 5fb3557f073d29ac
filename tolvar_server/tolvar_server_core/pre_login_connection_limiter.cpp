#include "tolvar_server_core/pre_login_connection_limiter.h"

#include <QtDebug>

#include <utility>

PreLoginConnectionLimiter::Slot::Slot(PreLoginConnectionLimiter *limiter, const QHostAddress &address)
    : m_limiter(limiter)
    , m_address(address)
    , m_isHeld(true)
{
}

PreLoginConnectionLimiter::Slot::Slot(Slot &&other) noexcept
    : m_limiter(std::move(other.m_limiter))
    , m_address(std::move(other.m_address))
    , m_isHeld(std::exchange(other.m_isHeld, false))
{
}

PreLoginConnectionLimiter::Slot &PreLoginConnectionLimiter::Slot::operator=(Slot &&other) noexcept
{
    if (this != &other) {
        release();
        m_limiter = std::move(other.m_limiter);
        m_address = std::move(other.m_address);
        m_isHeld = std::exchange(other.m_isHeld, false);
    }
    return *this;
}

void PreLoginConnectionLimiter::Slot::release()
{
    if (!m_isHeld)
        return;
    m_isHeld = false;
    if (m_limiter)
        m_limiter->release(m_address);
}

PreLoginConnectionLimiter::PreLoginConnectionLimiter(QObject *parent, qint64 refusalLogIntervalMs)
    : QObject(parent)
{
    m_refusalLogTimer.setInterval(int(refusalLogIntervalMs));
    connect(&m_refusalLogTimer, &QTimer::timeout, this, &PreLoginConnectionLimiter::logRefusals);
}

PreLoginConnectionLimiter::Slot PreLoginConnectionLimiter::admit(const QHostAddress &peerAddress)
{
    int &ofPeer = m_counts[peerAddress];
    if (ofPeer >= m_maxPerPeerAddress || m_total >= m_maxTotal) {
        if (ofPeer == 0)
            m_counts.remove(peerAddress);
        ++m_refusedCount;
        ++m_unloggedRefusals;
        // The first refusal is told at once, the rest once per interval.
        if (!m_refusalLogTimer.isActive()) {
            logRefusals();
            m_refusalLogTimer.start();
        }
        return Slot();
    }
    ++ofPeer;
    ++m_total;
    return Slot(this, peerAddress);
}

void PreLoginConnectionLimiter::release(const QHostAddress &address)
{
    const auto found = m_counts.find(address);
    if (found == m_counts.end())
        return;
    --m_total;
    if (--found.value() <= 0)
        m_counts.erase(found);
}

void PreLoginConnectionLimiter::logRefusals()
{
    if (m_unloggedRefusals == 0) {
        m_refusalLogTimer.stop();
        return;
    }
    qWarning().noquote() << QStringLiteral("Refused %1 new connections: too many have not logged in (at most %2 "
                                           "from one address and %3 in all).")
                                .arg(m_unloggedRefusals)
                                .arg(m_maxPerPeerAddress)
                                .arg(m_maxTotal);
    m_unloggedRefusals = 0;
}
