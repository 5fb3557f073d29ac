/*
 * Builds, prints and compares spans given by two UTC millisecond times; a span built from two
 * values is never null, even when both are 0.
 */
#include "vudov_core/time_range.h"

#include <QDateTime>
#include <QLocale>

TimeRange::TimeRange(qint64 fromUtcMillis, qint64 toUtcMillis)
    : m_isNull(false)
    , m_fromUtcMillis(fromUtcMillis)
    , m_toUtcMillis(toUtcMillis)
{
}

QString TimeRange::toString() const
{
    // A fixed locale keeps log lines the same on every machine.
    const QLocale locale = QLocale::c();
    const QString format = QStringLiteral("MMM d, yyyy HH:mm:ss");
    return locale.toString(QDateTime::fromMSecsSinceEpoch(m_fromUtcMillis, Qt::UTC), format) + QStringLiteral(" - ")
           + locale.toString(QDateTime::fromMSecsSinceEpoch(m_toUtcMillis, Qt::UTC), format);
}

bool TimeRange::operator==(const TimeRange &other) const
{
    // The flag counts too, so TimeRange(0, 0) differs from a default-built range.
    return m_isNull == other.m_isNull && m_fromUtcMillis == other.m_fromUtcMillis
           && m_toUtcMillis == other.m_toUtcMillis;
}
