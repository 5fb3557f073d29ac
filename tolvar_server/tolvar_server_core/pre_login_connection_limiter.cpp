/*
 * Keeps an entry for each connection admitted and, for those before login, an index of ids by
 * group and of groups by size. admit() checks the group's cap, then the two caps over all, and has
 * closeOneFor() make room where one is full; if it can't, refuse() returns an empty slot. A Slot
 * holds just an id and a guarded pointer, so its calls do nothing once the entry or the limiter is
 * gone. leaveGroup() is the one way out of the index, for a login and for an end alike, and keeps
 * its sizes and m_preLoginCount in step.
 */
#include "tolvar_server_core/pre_login_connection_limiter.h"

#include "vudov_network/open_file_limit.h"
#include "vudov_network/peer_address_group.h"

#include <QtDebug>

#include <limits>
#include <utility>
#include <vector>

PreLoginConnectionLimiter::Slot::Slot(PreLoginConnectionLimiter *limiter, quint64 id)
    : m_limiter(limiter)
    , m_id(id)
{
}

// The moved-from slot is left with id 0, which no entry has since ids start at 1, so its
// destructor gives nothing back.
PreLoginConnectionLimiter::Slot::Slot(Slot &&other) noexcept
    : m_limiter(std::move(other.m_limiter))
    , m_id(std::exchange(other.m_id, 0))
{
}

PreLoginConnectionLimiter::Slot &PreLoginConnectionLimiter::Slot::operator=(Slot &&other) noexcept
{
    if (this != &other) {
        // The place held so far is given back first; overwriting the id would leave its entry
        // counted with no slot to release it.
        release();
        m_limiter = std::move(other.m_limiter);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

bool PreLoginConnectionLimiter::Slot::isHeld() const
{
    // The id alone does not tell: it stays set when the limiter closes the connection for a
    // newcomer, and only the entry is gone.
    return m_id != 0 && m_limiter && m_limiter->m_entries.count(m_id) != 0;
}

void PreLoginConnectionLimiter::Slot::markLoggedIn()
{
    if (m_id != 0 && m_limiter)
        m_limiter->markLoggedIn(m_id);
}

void PreLoginConnectionLimiter::Slot::release()
{
    const quint64 id = std::exchange(m_id, 0);
    if (id != 0 && m_limiter)
        m_limiter->release(id);
}

void PreLoginConnectionLimiter::Slot::setClosing(QObject *context, std::function<bool()> canClose,
                                                 std::function<void()> close)
{
    if (m_id == 0 || !m_limiter)
        return;
    const auto found = m_limiter->m_entries.find(m_id);
    // Closed for a newcomer already: there is no entry left to take the functions.
    if (found == m_limiter->m_entries.end())
        return;
    found->second.closingContext = context;
    found->second.canClose = std::move(canClose);
    found->second.close = std::move(close);
}

void PreLoginConnectionLimiter::Slot::clearClosing()
{
    // closeOneOf() passes over an entry without a context or functions.
    setClosing(nullptr, {}, {});
}

PreLoginConnectionLimiter::PreLoginConnectionLimiter(QObject *parent, qint64 refusalLogIntervalMs)
    : QObject(parent)
{
    // Only set here; the first closing or refusal starts the timer.
    m_refusalLogTimer.setInterval(int(refusalLogIntervalMs));
    connect(&m_refusalLogTimer, &QTimer::timeout, this, &PreLoginConnectionLimiter::logRefusals);
}

int PreLoginConnectionLimiter::connectionCapFor(qint64 openFileLimit)
{
    if (openFileLimit < 0)
        return -1;
    // A limit of 1024 gives 10% = 102, so the minimum of 128 is kept and the cap is 896; 65536
    // keeps 6553 and gives 58983. A limit of 100 would give -28, which the lower bound raises to
    // 1.
    const qint64 reserve = qMax(openFileLimit * DescriptorReservePercent / 100, qint64(MinDescriptorReserve));
    return int(qBound(qint64(1), openFileLimit - reserve, qint64(std::numeric_limits<int>::max())));
}

int PreLoginConnectionLimiter::maxConnections() const
{
    if (m_maxConnections > 0)
        return m_maxConnections;
    // Read each time: an administrator may change the limit of a running
    // server, and the call costs next to nothing beside an accept.
    const int cap = connectionCapFor(OpenFileLimit::current());
    return cap < 0 ? std::numeric_limits<int>::max() : cap;
}

void PreLoginConnectionLimiter::logCaps() const
{
    qInfo().noquote() << QStringLiteral("Connections before login: at most %1 from one peer address group and %2 in "
                                        "all; connections of every kind: at most %3 (open-file limit %4).")
                             .arg(m_maxPerPeerGroup)
                             .arg(m_maxTotal)
                             .arg(maxConnections())
                             .arg(OpenFileLimit::current());
}

int PreLoginConnectionLimiter::countOf(const QHostAddress &peerAddress) const
{
    const auto found = m_preLoginByGroup.constFind(PeerAddressGroup::keyOf(peerAddress));
    return found == m_preLoginByGroup.constEnd() ? 0 : int(found.value().size());
}

PreLoginConnectionLimiter::Slot PreLoginConnectionLimiter::admit(const QHostAddress &peerAddress)
{
    const QString group = PeerAddressGroup::keyOf(peerAddress);
    const auto ofGroup = m_preLoginByGroup.constFind(group);
    const int groupSize = ofGroup == m_preLoginByGroup.constEnd() ? 0 : int(ofGroup.value().size());
    // A full group makes room from its own connections, whatever the others hold. The one closed
    // leaves the total too: with 512 in the group and 4096 in all, 511 and 4095 remain, and the
    // check of the total below closes no second one.
    if (groupSize >= m_maxPerPeerGroup && !closeOneFor(&group))
        return refuse(false);
    const bool allFull = connectionCount() >= maxConnections();
    if ((allFull || m_preLoginCount >= m_maxTotal) && !closeOneFor(nullptr))
        return refuse(allFull && m_preLoginCount < m_maxTotal);
    // Ids only grow, so the ordered set of a group's ids runs from the oldest connection to the
    // newest.
    const quint64 id = m_nextId++;
    Entry entry;
    entry.group = group;
    m_entries.emplace(id, std::move(entry));
    std::set<quint64> &ids = m_preLoginByGroup[group];
    ids.insert(id);
    // The id is in the set by now, so the old size is one less; for a new group that is 0, and
    // there is no old pair to remove.
    setGroupSize(group, int(ids.size()) - 1, int(ids.size()));
    ++m_preLoginCount;
    return Slot(this, id);
}

void PreLoginConnectionLimiter::markLoggedIn(quint64 id)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end() || !found->second.isPreLogin)
        return;
    // Only the index is left; the entry stays, and connectionCount() goes on counting the
    // connection until release().
    leaveGroup(id, &found->second);
    // Never closed for a newcomer from now on.
    found->second.closingContext = nullptr;
    found->second.canClose = nullptr;
    found->second.close = nullptr;
}

void PreLoginConnectionLimiter::release(quint64 id)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end())
        return;
    // Before the erase, as it reads the entry's group. For a connection that has logged in it does
    // nothing.
    leaveGroup(id, &found->second);
    m_entries.erase(found);
}

void PreLoginConnectionLimiter::leaveGroup(quint64 id, Entry *entry)
{
    if (!entry->isPreLogin)
        return;
    entry->isPreLogin = false;
    --m_preLoginCount;
    const auto ofGroup = m_preLoginByGroup.find(entry->group);
    if (ofGroup == m_preLoginByGroup.end())
        return;
    // Taken before the erase, because the old size is part of the key in m_groupsBySize. From 3 to
    // 2, the pair (3, group) gives way to (2, group); from 1 to 0 it goes without a successor, and
    // so does the group's set.
    const int oldSize = int(ofGroup.value().size());
    ofGroup.value().erase(id);
    const int newSize = int(ofGroup.value().size());
    if (newSize == 0)
        m_preLoginByGroup.erase(ofGroup);
    setGroupSize(entry->group, oldSize, newSize);
}

void PreLoginConnectionLimiter::setGroupSize(const QString &group, int oldSize, int newSize)
{
    if (oldSize > 0)
        m_groupsBySize.erase({oldSize, group});
    if (newSize > 0)
        m_groupsBySize.insert({newSize, group});
}

bool PreLoginConnectionLimiter::closeOneFor(const QString *group)
{
    if (group != nullptr)
        return closeOneOf(*group);
    // Copied: closing one changes the order.
    std::vector<QString> busiestFirst;
    busiestFirst.reserve(m_groupsBySize.size());
    // The pairs sort by size first, so walking backwards gives the largest group first.
    for (auto it = m_groupsBySize.rbegin(); it != m_groupsBySize.rend(); ++it)
        busiestFirst.push_back(it->second);
    // A group whose connections may none of them be closed now is passed over for the next smaller
    // one.
    for (const QString &key : busiestFirst) {
        if (closeOneOf(key))
            return true;
    }
    return false;
}

bool PreLoginConnectionLimiter::closeOneOf(const QString &group)
{
    const auto ofGroup = m_preLoginByGroup.constFind(group);
    if (ofGroup == m_preLoginByGroup.constEnd())
        return false;
    for (const quint64 id : ofGroup.value()) {
        Entry &entry = m_entries.at(id);
        // The context is tested before canClose is called: once it is destroyed, the functions may
        // refer to an object that is gone.
        if (!entry.closingContext || !entry.canClose || !entry.close || !entry.canClose())
            continue;
        // Forgotten before the close, which may end the slot's owner at once.
        const std::function<void()> close = std::move(entry.close);
        // Removes the entry, and the group's set with its last id, while the loop stands on both.
        // Neither may be used after this, hence the function moved out above and the return below.
        release(id);
        ++m_closedCount;
        ++m_unloggedClosings;
        if (!m_refusalLogTimer.isActive()) {
            logRefusals();
            m_refusalLogTimer.start();
        }
        // When the owner releases its slot, now or later, release() finds no entry and the place
        // is not given back twice.
        close();
        return true;
    }
    return false;
}

PreLoginConnectionLimiter::Slot PreLoginConnectionLimiter::refuse(bool allConnections)
{
    ++m_refusedCount;
    if (allConnections)
        ++m_unloggedFullRefusals;
    else
        ++m_unloggedRefusals;
    // The first refusal is told at once, the rest once per interval.
    if (!m_refusalLogTimer.isActive()) {
        logRefusals();
        m_refusalLogTimer.start();
    }
    return Slot();
}

void PreLoginConnectionLimiter::logRefusals()
{
    // An interval without events stops the timer, so the next event is logged at once again. With
    // 60 s and refusals at 0, 10 and 20 s, a line tells of 1 at once and another of 2 at 60 s; at
    // 120 s the timer stops.
    if (m_unloggedRefusals == 0 && m_unloggedFullRefusals == 0 && m_unloggedClosings == 0) {
        m_refusalLogTimer.stop();
        return;
    }
    if (m_unloggedClosings > 0)
        qWarning().noquote() << QStringLiteral("Closed %1 connections that had not logged in, to admit new ones (at "
                                               "most %2 before login from one peer address group, %3 before login "
                                               "in all and %4 connections in all).")
                                    .arg(m_unloggedClosings)
                                    .arg(m_maxPerPeerGroup)
                                    .arg(m_maxTotal)
                                    .arg(maxConnections());
    if (m_unloggedRefusals > 0)
        qWarning().noquote() << QStringLiteral("Refused %1 new connections: too many have not logged in (at most %2 "
                                               "from one address and %3 in all).")
                                    .arg(m_unloggedRefusals)
                                    .arg(m_maxPerPeerGroup)
                                    .arg(m_maxTotal);
    if (m_unloggedFullRefusals > 0)
        qWarning().noquote() << QStringLiteral("Refused %1 new connections: %2 are open, the most for the open-file "
                                               "limit, and none of them may be closed.")
                                    .arg(m_unloggedFullRefusals)
                                    .arg(connectionCount());
    // Reset after the lines are written, so that each event is counted in one summary;
    // m_refusedCount and m_closedCount keep the totals.
    m_unloggedRefusals = 0;
    m_unloggedFullRefusals = 0;
    m_unloggedClosings = 0;
}
