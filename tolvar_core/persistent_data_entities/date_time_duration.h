#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The start and length of a meeting. Raw form: empty for null, otherwise the
// start and the duration as two little-endian signed 64-bit numbers.
class DateTimeDuration {
public:
    static constexpr int SerializedLength = 16;

    DateTimeDuration() = default;
    DateTimeDuration(qint64 dateTimeUtcMillis, qint64 durationMillis)
        : m_isNull(false)
        , m_dateTimeUtcMillis(dateTimeUtcMillis)
        , m_durationMillis(durationMillis)
    {
    }

    bool isNull() const { return m_isNull; }
    qint64 dateTimeUtcMillis() const { return m_dateTimeUtcMillis; }
    qint64 durationMillis() const { return m_durationMillis; }

    bool operator==(const DateTimeDuration &other) const
    {
        return m_isNull == other.m_isNull && m_dateTimeUtcMillis == other.m_dateTimeUtcMillis
               && m_durationMillis == other.m_durationMillis;
    }
    bool operator!=(const DateTimeDuration &other) const { return !(*this == other); }

    // Zero bytes give null silently; any length but 0 and 16 logs and gives null.
    static DateTimeDuration fromByteArray(const QByteArray &serializedForm);
    QByteArray toByteArray() const;

    QString toDebugString() const;

private:
    bool m_isNull = true;
    qint64 m_dateTimeUtcMillis = 0;
    qint64 m_durationMillis = 0;
};
