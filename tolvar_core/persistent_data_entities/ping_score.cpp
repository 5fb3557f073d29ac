/*
 * Carries two averages in milliseconds and prints them under their field names; values are stored
 * unchecked, so negative ones pass through.
 */
#include "persistent_data_entities/ping_score.h"

#include "vudov_core/to_string_builder.h"

PingScore::PingScore(qint16 latencyInMillis, qint16 jitterInMillis)
    : m_latencyInMillis(latencyInMillis)
    , m_jitterInMillis(jitterInMillis)
{
}

QString PingScore::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addInt(QStringLiteral("m_latencyInMillis"), m_latencyInMillis);
    builder.addInt(QStringLiteral("m_jitterInMillis"), m_jitterInMillis);
    return builder.toString();
}
