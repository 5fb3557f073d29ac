/*
 * Converts a meeting's start and length to and from their 16-byte form and prints them for
 * debugging.
 */
#include "persistent_data_entities/date_time_duration.h"

#include <QDateTime>
#include <QDebug>
#include <QtEndian>

DateTimeDuration DateTimeDuration::fromByteArray(const QByteArray &serializedForm)
{
    // Empty bytes are what toByteArray() writes for null, so they must not reach the length check,
    // which would log them as an error.
    if (serializedForm.isEmpty())
        return DateTimeDuration();
    if (serializedForm.length() != SerializedLength) {
        qCritical() << "Wrong serializedForm.length()" << serializedForm.length();
        return DateTimeDuration();
    }
    const uchar *data = reinterpret_cast<const uchar *>(serializedForm.constData());
    // The start lies in bytes 0 to 7 and the duration in bytes 8 to 15. Neither value is
    // range-checked, so negative numbers pass through.
    return DateTimeDuration(qFromLittleEndian<qint64>(data), qFromLittleEndian<qint64>(data + 8));
}

QByteArray DateTimeDuration::toByteArray() const
{
    if (m_isNull)
        return QByteArray();
    // May start uninitialized because the two 8-byte writes below cover all 16 bytes.
    QByteArray result(SerializedLength, Qt::Uninitialized);
    uchar *data = reinterpret_cast<uchar *>(result.data());
    qToLittleEndian<qint64>(m_dateTimeUtcMillis, data);
    qToLittleEndian<qint64>(m_durationMillis, data + 8);
    return result;
}

QString DateTimeDuration::toDebugString() const
{
    if (m_isNull)
        return QStringLiteral("DateTimeDuration[Null]");
    // The readable date in parentheses is in the local time zone of the machine, while the number
    // before it is UTC milliseconds.
    return QStringLiteral("DateTimeDuration[m_dateTimeUtcMillis=") + QString::number(m_dateTimeUtcMillis)
           + QStringLiteral(" (") + QDateTime::fromMSecsSinceEpoch(m_dateTimeUtcMillis).toString(Qt::TextDate)
           + QStringLiteral("), m_durationMillis=") + QString::number(m_durationMillis) + QLatin1Char(']');
}
