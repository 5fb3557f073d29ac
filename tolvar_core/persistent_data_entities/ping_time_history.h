#pragma once

#include <QVector>
#include <QtGlobal>

#include "persistent_data_entities/ping_score.h"

// The last round-trip times one session reported, oldest first.
class PingTimeHistory {
public:
    static constexpr int MaxSize = 64;

    // Appends; the oldest time goes once more than MaxSize are held.
    void add(qint16 roundTripTimeInMillis);
    void clear() { m_roundTripTimes.clear(); }
    PingScore score() const;
    // The newest min(count, held) times, oldest first.
    QVector<qint16> last(int count) const;

private:
    QVector<qint16> m_roundTripTimes;
};
