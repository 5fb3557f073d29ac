#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

class SvcVideoFrame;
class UserSession;

namespace client_server_protocol {
class SvcVideoFrameEvent;
class SvcVideoFrameEventConfirmationCommand;
} // namespace client_server_protocol

// Milliseconds that never go back; the manager's timers read it.
using MonotonicClock = std::function<qint64()>;
// UTC milliseconds since the epoch, the server time of a forwarded frame.
using UtcClock = std::function<qint64()>;

// One frame forwarded to the receiver.
struct SvcVideoFrameRecord {
    QByteArray senderUserSessionId;
    qint64 svcVideoFrameEventId = 0;
    qint64 serverUtcTimestampInMillis = 0;
    // 0 until confirmed.
    qint64 clientUtcTimestampInMillis = 0;
    int numberOfBytes = 0;
    // When it was made, by the manager's monotonic clock: unconfirmed
    // records expire.
    qint64 createdMonotonicInMillis = 0;
};

// The receiver's view of one sending session: its last confirmations, how
// fast their delays grow, and how many layers the receiver gets from it.
class SvcVideoSenderState {
public:
    static constexpr int ConfirmedFrameWindow = 32;
    static constexpr int MinLayerCount = 1;
    static constexpr int MaxLayerCount = 3;

    SvcVideoSenderState(const QByteArray &userSessionId, qint64 nowMonotonicInMillis);

    const QByteArray &userSessionId() const { return m_userSessionId; }
    // Active while at most inactivityMs passed since the last frame.
    bool isActive(qint64 nowMonotonicInMillis, int inactivityMs) const;
    void restartActivityTimer(qint64 nowMonotonicInMillis) { m_lastActivityMonotonicInMillis = nowMonotonicInMillis; }
    // 0 until the window is full. Two confirmations with the same server
    // time leave it as it was, so that it stays a finite number.
    double delayGrowthRatio() const { return m_delayGrowthRatio; }
    int layerCount() const { return m_layerCount; }
    // Clamped to 1 to 3.
    void setLayerCount(int layerCount);
    void addConfirmedFrame(const SvcVideoFrameRecord &record);
    const QList<SvcVideoFrameRecord> &confirmedFrames() const { return m_confirmedFrames; }

private:
    QByteArray m_userSessionId;
    qint64 m_lastActivityMonotonicInMillis;
    QList<SvcVideoFrameRecord> m_confirmedFrames;
    double m_delayGrowthRatio = 0;
    int m_layerCount = MaxLayerCount;
};

// Decides for each camera frame how many leading layers its receiver gets
// from the sender: one layer fewer for the richest sender when the
// receiver's confirmations fall behind, one more for the poorest after a
// clear while; at most 40 frames wait for confirmation. One per receiving
// session; main thread only.
class SvcVideoQualityManager : public QObject {
    Q_OBJECT

public:
    static constexpr int MaxPendingFrames = 40;
    static constexpr double CongestionRatio = 0.08;

    // The intervals it works with; tests shorten the clean-up.
    struct Intervals {
        // Between two decreases at least.
        int decreaseIntervalMs = 2500;
        // Without increase and without congestion before an increase.
        int increaseIntervalMs = 20000;
        // A sender silent for longer takes no part and goes at the clean-up.
        int senderInactivityMs = 10000;
        int cleanupIntervalMs = 30000;
        // An unconfirmed frame older than this is dropped as congestion.
        int pendingFrameMaxAgeMs = 10000;
    };

    explicit SvcVideoQualityManager(UserSession *parent);
    ~SvcVideoQualityManager() override;

    // Leaves the result null when the frame is not to be forwarded.
    void createSvcVideoFrameEvent(UserSession *senderSession, const SvcVideoFrame &svcVideoFrame,
                                  client_server_protocol::SvcVideoFrameEvent &result);
    void onSvcVideoFrameEventConfirmationCommand(
        const client_server_protocol::SvcVideoFrameEventConfirmationCommand &command);

    // Both restart the three timers on the new clock.
    void setClocks(const MonotonicClock &monotonicClock, const UtcClock &utcClock);
    void setIntervals(const Intervals &intervals);

    const QList<SvcVideoFrameRecord> &pendingFrames() const { return m_pendingFrames; }
    // In creation order.
    std::vector<const SvcVideoSenderState *> senderStates() const;

private:
    SvcVideoSenderState *senderState(UserSession *senderSession);
    void decreaseQuality();
    void removeInactiveSenderStates();
    // Drops the records past their age; true when it dropped any.
    bool expirePendingFrames();
    bool isActive(const SvcVideoSenderState &state) const;
    qint64 elapsed(qint64 startMonotonicInMillis) const;
    void restartTimers();

    MonotonicClock m_monotonicClock;
    UtcClock m_utcClock;
    Intervals m_intervals;
    qint64 m_nextSvcVideoFrameEventId = 1;
    QList<SvcVideoFrameRecord> m_pendingFrames;
    std::vector<std::unique_ptr<SvcVideoSenderState>> m_senderStates;
    qint64 m_lastDecreaseMonotonicInMillis = 0;
    qint64 m_lastIncreaseMonotonicInMillis = 0;
    qint64 m_lastCongestionMonotonicInMillis = 0;
    QTimer m_cleanupTimer;
};
