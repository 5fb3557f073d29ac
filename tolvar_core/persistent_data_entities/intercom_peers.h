#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

// A set of room ids, kept sorted ascending without repeats.
class IntercomPeers {
public:
    IntercomPeers() = default;
    // Sorts and drops repeats.
    explicit IntercomPeers(const QVector<qint64> &roomIds);

    const QVector<qint64> &roomIds() const { return m_roomIds; }

    bool operator==(const IntercomPeers &other) const { return m_roomIds == other.m_roomIds; }
    bool operator!=(const IntercomPeers &other) const { return m_roomIds != other.m_roomIds; }

    QString toString() const;

private:
    QVector<qint64> m_roomIds;
};
