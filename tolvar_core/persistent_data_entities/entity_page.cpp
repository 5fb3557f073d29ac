/*
 * Stores a page's bounds and checksum, and reduces a list of pages to one SHA-1 or one readable
 * line.
 */
#include "persistent_data_entities/entity_page.h"

#include <QCryptographicHash>
#include <QStringList>

EntityPage::EntityPage(qint64 firstEntityId, qint64 lastEntityId, const QByteArray &checksum)
    : m_firstEntityId(firstEntityId)
    , m_lastEntityId(lastEntityId)
    , m_checksum(checksum)
{
}

QByteArray EntityPageList::checksum() const
{
    // Only the page checksums are fed in, not the id bounds, so reordering pages with different
    // checksums changes the input while a different bound alone does not.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const EntityPage &page : *this)
        hash.addData(page.checksum());
    return hash.result();
}

QString EntityPageList::toString() const
{
    QStringList pages;
    pages.reserve(size());
    for (const EntityPage &page : *this) {
        pages << QStringLiteral("{%1-%2:%3}")
                     .arg(page.firstEntityId())
                     .arg(page.lastEntityId())
                     .arg(QString::fromLatin1(page.checksum().toHex()));
    }
    return QStringLiteral("EntityPageList[") + pages.join(QStringLiteral(", ")) + QLatin1Char(']');
}
