/*
 * Converts dates to julian day numbers and back, with NullDate standing for no date; 2000-01-01,
 * for instance, is 2451545.
 */
#include "persistent_data_entities/property_blob.h"

qint32 PropertyBlob::dateToInt32(const QDate &date)
{
    if (!date.isValid())
        return NullDate;
    return qint32(date.toJulianDay());
}

QDate PropertyBlob::dateFromInt32(qint32 value)
{
    if (value == NullDate)
        return QDate();
    return QDate::fromJulianDay(value);
}
