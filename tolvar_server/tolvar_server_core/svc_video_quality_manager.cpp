/*
 * Limits the video layers forwarded to one receiving session according to how well its
 * confirmations keep up. createSvcVideoFrameEvent() trims a sender's frame, records it as pending
 * and fills in the event; the receiver's confirmation later moves that record into the sender's
 * SvcVideoSenderState, which derives a delay growth ratio from it. Too high a ratio, expired
 * records or a full pending list lead to decreaseQuality(), while a long enough calm lets a
 * confirmation add a layer. Pending frames and the decrease, increase and congestion times are
 * shared by all senders, since they compete for the same receiver.
 */
#include "tolvar_server_core/svc_video_quality_manager.h"

#include "client_server_protocol/svc_video_frame_event.h"
#include "client_server_protocol/svc_video_frame_event_confirmation_command.h"
#include "persistent_data_entities/svc_video_frame.h"
#include "tolvar_server_core/user_session.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>

namespace {

// Counts from the first call in the process, so the values mean something only as differences.
// Unlike the UTC clock it does not jump when the system time is set.
qint64 steadyMilliseconds()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer.elapsed();
}

} // namespace

SvcVideoSenderState::SvcVideoSenderState(const QByteArray &userSessionId, qint64 nowMonotonicInMillis)
    : m_userSessionId(userSessionId)
    , m_lastActivityMonotonicInMillis(nowMonotonicInMillis)
{
}

bool SvcVideoSenderState::isActive(qint64 nowMonotonicInMillis, int inactivityMs) const
{
    return nowMonotonicInMillis - m_lastActivityMonotonicInMillis <= inactivityMs;
}

void SvcVideoSenderState::setLayerCount(int layerCount)
{
    // A frame without layers therefore still leaves the count at 1, not 0.
    m_layerCount = qBound(MinLayerCount, layerCount, MaxLayerCount);
}

// Only differences of timestamps enter the ratio, so a constant offset between the server's and
// the client's clock cancels out. Confirmations that take longer and longer to come make the
// client span exceed the server span.
void SvcVideoSenderState::addConfirmedFrame(const SvcVideoFrameRecord &record)
{
    m_confirmedFrames.append(record);
    // An interval of 0 would make the ratio infinite or not a number, which
    // never compares above the limit and never heals: such a step is skipped.
    if (m_confirmedFrames.size() == ConfirmedFrameWindow) {
        // Runs once per state, when the 32nd record arrives, and sets the starting value over the
        // whole window. Example: 1000 ms on the server against 1100 ms on the client give (1100 -
        // 1000) / 1000 = 0.1, which is above CongestionRatio.
        const SvcVideoFrameRecord &first = m_confirmedFrames.first();
        const qint64 server = record.serverUtcTimestampInMillis - first.serverUtcTimestampInMillis;
        const qint64 client = record.clientUtcTimestampInMillis - first.clientUtcTimestampInMillis;
        if (server != 0)
            m_delayGrowthRatio = double(client - server) / double(server);
    } else if (m_confirmedFrames.size() > ConfirmedFrameWindow) {
        // The new record is already appended, so size() - 2 is the one before it. The step since
        // then counts for 5 percent: with an old ratio of 0.1 and a step of 40 ms on both sides,
        // the result is 0.05 * 0 + 0.95 * 0.1 = 0.095.
        const SvcVideoFrameRecord &previous = m_confirmedFrames.at(m_confirmedFrames.size() - 2);
        const qint64 server = record.serverUtcTimestampInMillis - previous.serverUtcTimestampInMillis;
        const qint64 client = record.clientUtcTimestampInMillis - previous.clientUtcTimestampInMillis;
        if (server != 0)
            m_delayGrowthRatio = 0.05 * (double(client - server) / double(server)) + 0.95 * m_delayGrowthRatio;
        // Brings the list back to 32 records, so the next one lands in this branch again.
        m_confirmedFrames.removeFirst();
    }
}

SvcVideoQualityManager::SvcVideoQualityManager(UserSession *parent)
    : QObject(parent)
    , m_monotonicClock(steadyMilliseconds)
    , m_utcClock(QDateTime::currentMSecsSinceEpoch)
    , m_cleanupTimer(this)
{
    // Counting from now means that a new manager makes no decrease in its first 2.5 seconds and no
    // increase in its first 20, with the default intervals.
    restartTimers();
    m_cleanupTimer.setInterval(m_intervals.cleanupIntervalMs);
    connect(&m_cleanupTimer, &QTimer::timeout, this, &SvcVideoQualityManager::removeInactiveSenderStates);
}

SvcVideoQualityManager::~SvcVideoQualityManager() = default;

// Pending records and sender states keep the stamps of the old clock, so set the clocks before the
// first frame arrives.
void SvcVideoQualityManager::setClocks(const MonotonicClock &monotonicClock, const UtcClock &utcClock)
{
    m_monotonicClock = monotonicClock;
    m_utcClock = utcClock;
    restartTimers();
}

void SvcVideoQualityManager::setIntervals(const Intervals &intervals)
{
    m_intervals = intervals;
    m_cleanupTimer.setInterval(m_intervals.cleanupIntervalMs);
}

// The pointers stay owned by the manager and dangle once the clean-up removes their state.
std::vector<const SvcVideoSenderState *> SvcVideoQualityManager::senderStates() const
{
    std::vector<const SvcVideoSenderState *> states;
    for (const auto &state : m_senderStates)
        states.push_back(state.get());
    return states;
}

// The result is written only at the very end, so an early return leaves it as the caller passed it
// in. Quality is lowered before the layers are cut, so a decrease for this sender already applies
// to this frame.
void SvcVideoQualityManager::createSvcVideoFrameEvent(UserSession *senderSession, const SvcVideoFrame &svcVideoFrame,
                                                      client_server_protocol::SvcVideoFrameEvent &result)
{
    SvcVideoSenderState *state = senderState(senderSession);
    // A frame never confirmed (refused by a full out-buffer, lost by the
    // client) would otherwise hold its place for the session's whole life.
    if (expirePendingFrames())
        decreaseQuality();
    // With 40 frames unconfirmed this one is dropped and uses up no event id. The sender still
    // counts as active, because senderState() has noted the frame.
    if (m_pendingFrames.size() >= MaxPendingFrames) {
        decreaseQuality();
        return;
    }
    // A sender that supplies fewer layers pulls its count down: at a count of 3, a frame with 2
    // layers sets it to 2. If it supplies 3 again later, the third is forwarded only after a
    // regular increase.
    const QList<SvcVideoFrameLayer> &layers = svcVideoFrame.layers();
    if (layers.size() < state->layerCount())
        state->setLayerCount(layers.size());
    const QList<SvcVideoFrameLayer> forwarded = layers.mid(0, state->layerCount());
    int numberOfBytes = 0;
    for (const SvcVideoFrameLayer &layer : forwarded)
        numberOfBytes += layer.data().size();
    const SvcVideoFrame frame(svcVideoFrame.sequenceNumber(), svcVideoFrame.isKeyFrame(), forwarded,
                              svcVideoFrame.originalSize());
    const qint64 eventId = m_nextSvcVideoFrameEventId++;
    SvcVideoFrameRecord record;
    record.senderUserSessionId = senderSession->userSessionId();
    record.svcVideoFrameEventId = eventId;
    record.serverUtcTimestampInMillis = m_utcClock();
    record.numberOfBytes = numberOfBytes;
    record.createdMonotonicInMillis = m_monotonicClock();
    m_pendingFrames.append(record);
    result = client_server_protocol::SvcVideoFrameEvent(eventId, senderSession->userId(), frame);
}

void SvcVideoQualityManager::onSvcVideoFrameEventConfirmationCommand(
    const client_server_protocol::SvcVideoFrameEventConfirmationCommand &command)
{
    const auto pending =
        std::find_if(m_pendingFrames.begin(), m_pendingFrames.end(), [&](const SvcVideoFrameRecord &record) {
            return record.svcVideoFrameEventId == command.svcVideoFrameEventId();
        });
    // Unknown ids are ignored: a repeated confirmation, or one for a record that has already
    // expired.
    if (pending == m_pendingFrames.end())
        return;
    // Copied before the erase, which invalidates the iterator. The place in the pending list is
    // freed even if the sender turns out to be inactive below.
    SvcVideoFrameRecord record = *pending;
    m_pendingFrames.erase(pending);
    record.clientUtcTimestampInMillis = command.clientUtcTimestampInMillis();
    const auto sender = std::find_if(m_senderStates.begin(), m_senderStates.end(), [&](const auto &state) {
        return isActive(*state) && state->userSessionId() == record.senderUserSessionId;
    });
    if (sender == m_senderStates.end())
        return;
    (*sender)->addConfirmedFrame(record);
    // Checks all active senders, not just the confirmed one: a single congested stream blocks any
    // increase and may cost another sender a layer.
    for (const auto &state : m_senderStates) {
        if (isActive(*state) && state->delayGrowthRatio() > CongestionRatio) {
            decreaseQuality();
            return;
        }
    }
    // Both times must lie far enough back, so after a congestion signal the full increase interval
    // has to pass again before any sender gains a layer.
    if (elapsed(m_lastIncreaseMonotonicInMillis) < m_intervals.increaseIntervalMs
        || elapsed(m_lastCongestionMonotonicInMillis) < m_intervals.increaseIntervalMs)
        return;
    // The strict comparison gives a tie to the state created first. One increase adds one layer to
    // one sender.
    SvcVideoSenderState *poorest = nullptr;
    for (const auto &state : m_senderStates) {
        if (isActive(*state) && state->layerCount() < SvcVideoSenderState::MaxLayerCount
            && (poorest == nullptr || state->layerCount() < poorest->layerCount()))
            poorest = state.get();
    }
    if (poorest != nullptr) {
        poorest->setLayerCount(poorest->layerCount() + 1);
        m_lastIncreaseMonotonicInMillis = m_monotonicClock();
    }
}

// Finds the sender's active state or creates one, and counts the call as activity. A sender back
// after its inactivity limit starts afresh with 3 layers and an empty window. The returned pointer
// survives growth of the vector, since each state is held by a unique_ptr.
SvcVideoSenderState *SvcVideoQualityManager::senderState(UserSession *senderSession)
{
    auto found = std::find_if(m_senderStates.begin(), m_senderStates.end(), [&](const auto &state) {
        return isActive(*state) && state->userSessionId() == senderSession->userSessionId();
    });
    SvcVideoSenderState *state = nullptr;
    if (found != m_senderStates.end()) {
        state = found->get();
    } else {
        // An inactive state of the same sender stays until the clean-up.
        m_senderStates.push_back(
            std::make_unique<SvcVideoSenderState>(senderSession->userSessionId(), m_monotonicClock()));
        state = m_senderStates.back().get();
    }
    state->restartActivityTimer(m_monotonicClock());
    // Started only when idle; restarting it with every frame would keep pushing the clean-up back.
    if (!m_cleanupTimer.isActive())
        m_cleanupTimer.start();
    return state;
}

void SvcVideoQualityManager::decreaseQuality()
{
    // Every congestion signal counts, also one that changes nothing.
    m_lastCongestionMonotonicInMillis = m_monotonicClock();
    // Gives the receiver time to feel the last decrease before another layer goes.
    if (elapsed(m_lastDecreaseMonotonicInMillis) < m_intervals.decreaseIntervalMs)
        return;
    SvcVideoSenderState *richest = nullptr;
    for (const auto &state : m_senderStates) {
        if (isActive(*state) && state->layerCount() > SvcVideoSenderState::MinLayerCount
            && (richest == nullptr || state->layerCount() > richest->layerCount()))
            richest = state.get();
    }
    // With all active senders at one layer nothing changes and the decrease time stays as it was,
    // so the next signal can act at once.
    if (richest != nullptr) {
        richest->setLayerCount(richest->layerCount() - 1);
        m_lastDecreaseMonotonicInMillis = m_monotonicClock();
    }
}

void SvcVideoQualityManager::removeInactiveSenderStates()
{
    m_senderStates.erase(std::remove_if(m_senderStates.begin(), m_senderStates.end(),
                                        [this](const auto &state) { return !isActive(*state); }),
                         m_senderStates.end());
    // senderState() starts the timer again with the next frame.
    if (m_senderStates.empty())
        m_cleanupTimer.stop();
}

// However many records expire together, the caller sees a single true and so one congestion
// signal. A record exactly as old as the limit is still kept.
bool SvcVideoQualityManager::expirePendingFrames()
{
    const qint64 now = m_monotonicClock();
    const auto expired = [&](const SvcVideoFrameRecord &record) {
        return now - record.createdMonotonicInMillis > m_intervals.pendingFrameMaxAgeMs;
    };
    const auto kept = std::remove_if(m_pendingFrames.begin(), m_pendingFrames.end(), expired);
    if (kept == m_pendingFrames.end())
        return false;
    m_pendingFrames.erase(kept, m_pendingFrames.end());
    return true;
}

bool SvcVideoQualityManager::isActive(const SvcVideoSenderState &state) const
{
    return state.isActive(m_monotonicClock(), m_intervals.senderInactivityMs);
}

qint64 SvcVideoQualityManager::elapsed(qint64 startMonotonicInMillis) const
{
    return m_monotonicClock() - startMonotonicInMillis;
}

void SvcVideoQualityManager::restartTimers()
{
    const qint64 now = m_monotonicClock();
    m_lastDecreaseMonotonicInMillis = now;
    m_lastIncreaseMonotonicInMillis = now;
    m_lastCongestionMonotonicInMillis = now;
}
