#pragma once

#include <QString>
#include <QtGlobal>

// Mean round-trip time and mean change between consecutive times.
class PingScore {
public:
    PingScore() = default;
    PingScore(qint16 latencyInMillis, qint16 jitterInMillis);

    qint16 latencyInMillis() const { return m_latencyInMillis; }
    qint16 jitterInMillis() const { return m_jitterInMillis; }

    QString toString() const;

private:
    qint16 m_latencyInMillis = 0;
    qint16 m_jitterInMillis = 0;
};
