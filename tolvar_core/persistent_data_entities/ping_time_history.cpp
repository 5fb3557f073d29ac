#include "persistent_data_entities/ping_time_history.h"

#include <cstdlib>
#include <limits>

void PingTimeHistory::add(qint16 roundTripTimeInMillis)
{
    m_roundTripTimes.append(roundTripTimeInMillis);
    while (m_roundTripTimes.size() > MaxSize)
        m_roundTripTimes.removeFirst();
}

PingScore PingTimeHistory::score() const
{
    const int count = m_roundTripTimes.size();
    if (count == 0)
        return PingScore(0, 0);
    // 64 times of at most 32767 ms fit an int sum without overflow.
    int sum = 0;
    for (const qint16 time : m_roundTripTimes)
        sum += time;
    int jitter = 0;
    if (count >= 2) {
        int differences = 0;
        for (int i = 1; i < count; ++i)
            differences += std::abs(int(m_roundTripTimes.at(i)) - int(m_roundTripTimes.at(i - 1)));
        jitter = differences / (count - 1);
    }
    // Times of opposite sign (a client's garbage) can differ by more than a
    // qint16 holds; the score saturates instead of turning negative.
    jitter = qMin(jitter, int(std::numeric_limits<qint16>::max()));
    return PingScore(qint16(sum / count), qint16(jitter));
}

QVector<qint16> PingTimeHistory::last(int count) const
{
    if (count <= 0)
        return {};
    const int taken = qMin(count, m_roundTripTimes.size());
    return m_roundTripTimes.mid(m_roundTripTimes.size() - taken);
}
