#pragma once

#include <QDate>
#include <QtGlobal>

// Helpers for the property blobs of the entities.
//
// A property record (UserProperties, RoomProperties, ...) is stored as an
// ArgMap with one 16-bit key per field, numbered from 1 in field order, each a
// one-element list of a fixed element type. The writer writes every key, the
// defaults included, with no version. The reader starts from the default
// record; when the bytes do not parse as an ArgMap it returns that default,
// otherwise it reads each key it knows with the map's typed getter and a
// per-key default (used for an absent key or another element type) and
// ignores the keys it does not know.
class PropertyBlob {
public:
    // The date as an Int32 element: its julian day number (low 32 bits), or
    // -1 for a null or invalid date.
    static qint32 dateToInt32(const QDate &date);
    // -1 gives the null date (so the valid date of julian day -1 reads back
    // as null); any other number the date of that julian day.
    static QDate dateFromInt32(qint32 value);

    static constexpr qint32 NullDate = -1;
};
