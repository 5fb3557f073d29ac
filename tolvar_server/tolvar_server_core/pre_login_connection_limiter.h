#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <set>
#include <unordered_map>
#include <utility>

// Admits every accepted connection, HTTP ones included, and counts it from
// its accept to its end against a cap over all connections that stays below
// the open-file limit, and until its login against caps per peer address
// group (PeerAddressGroup: an IPv6 /64 is one peer) and over all that have
// not logged in: a peer that opens connections and never logs in holds a
// descriptor and buffers with each, and a process out of descriptors cannot
// even start a thread. At a full cap the oldest connection of the busiest
// group that may be closed (one that has not logged in and has no login in
// flight, or an HTTP connection between requests) is closed to admit the
// newcomer, so that a flood from one group never locks the others out; only
// when none may be closed is the newcomer refused. Closings and refusals are
// logged as one line per log interval with their count (the first one at
// once). Main thread only.
class PreLoginConnectionLimiter : public QObject {
public:
    static constexpr int DefaultMaxPerPeerGroup = 512;
    static constexpr int DefaultMaxTotal = 4096;
    // What the open-file limit keeps apart from connections: the database,
    // the logs, the threads' wake-up descriptors, outgoing LDAP, SMTP and
    // push connections, the files of uploads.
    static constexpr int DescriptorReservePercent = 10;
    static constexpr int MinDescriptorReserve = 128;
    static constexpr qint64 DefaultRefusalLogIntervalMs = 60000;

    // One connection's place, held from admit() until release() or its end;
    // move-only. Empty when refused, and no longer held once closed for a
    // newcomer. Harmless when the limiter went first.
    class Slot {
    public:
        Slot() = default;
        Slot(Slot &&other) noexcept;
        Slot &operator=(Slot &&other) noexcept;
        Slot(const Slot &) = delete;
        Slot &operator=(const Slot &) = delete;
        ~Slot() { release(); }

        bool isHeld() const;
        // The connection has logged in: it leaves the caps of connections
        // before login, and counts among all connections until its end.
        void markLoggedIn();
        // The connection is gone.
        void release();
        // How the limiter may close the connection for a newcomer while it
        // has not logged in: canClose tells whether it may now (no login in
        // flight, no request being served), close closes it (later is fine:
        // its place is given back at once). Both go with the context; without
        // them the connection is never closed for a newcomer.
        void setClosing(QObject *context, std::function<bool()> canClose, std::function<void()> close);
        void clearClosing();

    private:
        friend class PreLoginConnectionLimiter;
        Slot(PreLoginConnectionLimiter *limiter, quint64 id);

        QPointer<PreLoginConnectionLimiter> m_limiter;
        quint64 m_id = 0;
    };

    explicit PreLoginConnectionLimiter(QObject *parent = nullptr,
                                       qint64 refusalLogIntervalMs = DefaultRefusalLogIntervalMs);

    void setMaxPerPeerGroup(int max) { m_maxPerPeerGroup = qMax(1, max); }
    void setMaxTotal(int max) { m_maxTotal = qMax(1, max); }
    // 0 (the default): derived from the open-file limit in force at each
    // admission (connectionCapFor).
    void setMaxConnections(int max) { m_maxConnections = qMax(0, max); }
    int maxPerPeerGroup() const { return m_maxPerPeerGroup; }
    int maxTotal() const { return m_maxTotal; }
    int maxConnections() const;
    // Connections an open-file limit leaves room for (-1: no limit).
    static int connectionCapFor(qint64 openFileLimit);
    // Logs the caps in one info line; at start-up.
    void logCaps() const;

    // A held slot, or an empty one when a cap is full and nothing may be
    // closed for the newcomer.
    Slot admit(const QHostAddress &peerAddress);
    // Connections that have not logged in, in all and of the address's group.
    int count() const { return m_preLoginCount; }
    int countOf(const QHostAddress &peerAddress) const;
    // Every connection admitted and not yet gone.
    int connectionCount() const { return int(m_entries.size()); }
    qint64 refusedCount() const { return m_refusedCount; }
    qint64 closedCount() const { return m_closedCount; }

private:
    struct Entry {
        QString group;
        bool isPreLogin = true;
        QPointer<QObject> closingContext;
        std::function<bool()> canClose;
        std::function<void()> close;
    };

    void markLoggedIn(quint64 id);
    void release(quint64 id);
    void leaveGroup(quint64 id, Entry *entry);
    void setGroupSize(const QString &group, int oldSize, int newSize);
    // Closes the oldest connection that may be closed: of the group, or
    // (null) of the busiest groups first. False when there is none.
    bool closeOneFor(const QString *group);
    bool closeOneOf(const QString &group);
    Slot refuse(bool allConnections);
    void logRefusals();

    int m_maxPerPeerGroup = DefaultMaxPerPeerGroup;
    int m_maxTotal = DefaultMaxTotal;
    int m_maxConnections = 0;
    quint64 m_nextId = 1;
    std::unordered_map<quint64, Entry> m_entries;
    // The connections of each group that have not logged in, oldest first.
    QHash<QString, std::set<quint64>> m_preLoginByGroup;
    // (size, group), for the busiest groups.
    std::set<std::pair<int, QString>> m_groupsBySize;
    int m_preLoginCount = 0;
    qint64 m_refusedCount = 0;
    qint64 m_closedCount = 0;
    qint64 m_unloggedRefusals = 0;
    qint64 m_unloggedFullRefusals = 0;
    qint64 m_unloggedClosings = 0;
    QTimer m_refusalLogTimer;
};
