#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>

// Counts the connections that have not logged in yet, per peer address and
// in all, from their accept to their login, hand-over to the web API or
// end, and refuses new ones past the caps: a peer that opens connections and
// never logs in holds a descriptor and buffers with each. Refusals are
// logged as one line per log interval with their count (the first one at
// once). Main thread only.
class PreLoginConnectionLimiter : public QObject {
public:
    static constexpr int DefaultMaxPerPeerAddress = 64;
    static constexpr int DefaultMaxTotal = 4096;
    static constexpr qint64 DefaultRefusalLogIntervalMs = 60000;

    // One connection's place, held from admit() until release() or its end;
    // move-only. Empty when refused. Harmless when the limiter went first.
    class Slot {
    public:
        Slot() = default;
        Slot(Slot &&other) noexcept;
        Slot &operator=(Slot &&other) noexcept;
        Slot(const Slot &) = delete;
        Slot &operator=(const Slot &) = delete;
        ~Slot() { release(); }

        bool isHeld() const { return m_isHeld; }
        void release();

    private:
        friend class PreLoginConnectionLimiter;
        Slot(PreLoginConnectionLimiter *limiter, const QHostAddress &address);

        QPointer<PreLoginConnectionLimiter> m_limiter;
        QHostAddress m_address;
        bool m_isHeld = false;
    };

    explicit PreLoginConnectionLimiter(QObject *parent = nullptr,
                                       qint64 refusalLogIntervalMs = DefaultRefusalLogIntervalMs);

    void setMaxPerPeerAddress(int max) { m_maxPerPeerAddress = max; }
    void setMaxTotal(int max) { m_maxTotal = max; }

    // A held slot, or an empty one when the address or all are at their cap.
    Slot admit(const QHostAddress &peerAddress);
    int count() const { return m_total; }
    int countOf(const QHostAddress &peerAddress) const { return m_counts.value(peerAddress); }
    qint64 refusedCount() const { return m_refusedCount; }

private:
    void release(const QHostAddress &address);
    void logRefusals();

    int m_maxPerPeerAddress = DefaultMaxPerPeerAddress;
    int m_maxTotal = DefaultMaxTotal;
    QHash<QHostAddress, int> m_counts;
    int m_total = 0;
    qint64 m_refusedCount = 0;
    qint64 m_unloggedRefusals = 0;
    QTimer m_refusalLogTimer;
};
