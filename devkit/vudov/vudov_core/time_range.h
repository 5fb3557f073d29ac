#pragma once

#include <QString>
#include <QtGlobal>

// A span of time in UTC milliseconds since the epoch.
class TimeRange {
public:
    // The null range, both times 0.
    TimeRange() = default;
    TimeRange(qint64 fromUtcMillis, qint64 toUtcMillis);

    bool isNull() const { return m_isNull; }
    qint64 fromUtcMillis() const { return m_fromUtcMillis; }
    qint64 toUtcMillis() const { return m_toUtcMillis; }

    // "Jan 5, 2024 13:07:00 - Feb 1, 2024 00:00:00" in UTC, English month
    // names; the null flag is not looked at.
    QString toString() const;

    bool operator==(const TimeRange &other) const;
    bool operator!=(const TimeRange &other) const { return !(*this == other); }

private:
    bool m_isNull = true;
    qint64 m_fromUtcMillis = 0;
    qint64 m_toUtcMillis = 0;
};
