#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QtGlobal>

// Who has read a text message and when: user id -> read time in UTC
// milliseconds, ascending by user id. A user has not read the message while
// his id is not a key.
//
// Raw form: one 16-byte record per entry (user id, then time, each signed
// 64-bit little-endian), in ascending user order, with no header or count.
class TextMessageReadTimestamps : public QMap<qint64, qint64> {
public:
    static constexpr int RecordLength = 16;

    TextMessageReadTimestamps() = default;
    TextMessageReadTimestamps(const QMap<qint64, qint64> &map)
        : QMap<qint64, qint64>(map)
    {
    }
    TextMessageReadTimestamps(std::initializer_list<std::pair<qint64, qint64>> entries)
        : QMap<qint64, qint64>(entries)
    {
    }

    // Never fails: an incomplete last record is dropped, a repeated user keeps
    // the later time.
    static TextMessageReadTimestamps fromByteArray(const QByteArray &bytes);
    QByteArray toByteArray() const;

    // "TextMessageReadTimestamps[5:1000, 7:2000]".
    QString toString() const;
};
