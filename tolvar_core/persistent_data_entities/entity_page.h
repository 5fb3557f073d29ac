#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// One page of a room's id-to-last-modified map: its first and last id and the
// SHA-1 of its entries.
class EntityPage {
public:
    EntityPage() = default;
    EntityPage(qint64 firstEntityId, qint64 lastEntityId, const QByteArray &checksum);

    qint64 firstEntityId() const { return m_firstEntityId; }
    qint64 lastEntityId() const { return m_lastEntityId; }
    const QByteArray &checksum() const { return m_checksum; }

private:
    qint64 m_firstEntityId = 0;
    qint64 m_lastEntityId = 0;
    QByteArray m_checksum;
};

// Pages in ascending id order as built.
class EntityPageList : public QList<EntityPage> {
public:
    EntityPageList() = default;
    EntityPageList(const QList<EntityPage> &pages)
        : QList<EntityPage>(pages)
    {
    }

    // SHA-1 of the page checksums in list order; of no input for no pages.
    QByteArray checksum() const;
    // "EntityPageList[{first-last:hex}, ...]"
    QString toString() const;
};
