#pragma once

#include <QMultiMap>
#include <QString>
#include <QVector>
#include <QtGlobal>

// Round-trip times of several users, one entry per session.
class PingTimes : public QMultiMap<qint64, QVector<qint16>> {
public:
    // One pair per entry: ids ascending, the newest entry of an id first.
    QString toString() const;
};
