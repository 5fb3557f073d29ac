/*
 * Stores attachments in table ATTACHMENT through the shared DaoImplNeeds, which runs the
 * statements with the values bound to their placeholders. Whole rows come back through
 * readAttachment, which relies on column positions, while the id and modification time queries
 * collect just two columns into a map. The class keeps no rows itself, so every call is a query.
 * init has to run before the other operations, as it creates the table they use. Queries by user
 * go through table TEXT_MESSAGE, since an attachment row has no user id.
 */
#include "storage/storage_impl/src/impl/attachment_dao_impl.h"

#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/attachment_list.h"
#include "persistent_data_entities/entity_id_range.h"
#include "persistent_data_entities/entity_id_to_last_modified_map.h"
#include "storage/storage_impl/src/impl/create_table_statements.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/entity_id_counter_dao_impl.h"

Attachment storage_impl::readAttachment(const QSqlQuery &query)
{
    // SELECT * yields the columns in the order of the table definition, so positions 0 to 9 depend
    // on it. A column put in before FILE_NAME would move the name from 4 to 5 and shift all that
    // follow. The state is stored as an int and the properties as bytes, hence the two conversions
    // that undo what insert and update write.
    return Attachment(query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toLongLong(),
                      AttachmentState::fromInt(query.value(3).toInt()), query.value(4).toString(),
                      query.value(5).toLongLong(), query.value(6).toByteArray(),
                      AttachmentProperties::fromByteArray(query.value(7).toByteArray()), query.value(8).toLongLong(),
                      query.value(9).toLongLong());
}

storage_impl::AttachmentDaoImpl::AttachmentDaoImpl(DaoImplNeeds *daoImplNeeds)
    : m_daoImplNeeds(daoImplNeeds)
{
}

void storage_impl::AttachmentDaoImpl::init()
{
    // The table comes first, as an index cannot be created on a missing table. The two indexed
    // columns are those by which rows are selected or deleted in groups.
    m_daoImplNeeds->execSqlQuery(QString::fromLatin1(CreateAttachmentTable));
    m_daoImplNeeds->createIndexesIfNotExists(QStringLiteral("ATTACHMENT"),
                                             {QStringLiteral("TEXT_MESSAGE_ID"), QStringLiteral("ROOM_ID")});
}

qint64 storage_impl::AttachmentDaoImpl::nextAttachmentId()
{
    // Ids come from the shared counter, not from the insert: the caller takes an id here, builds
    // the attachment with it and then inserts it.
    return m_daoImplNeeds->entityIdCounterDao()->nextEntityId(EntityType::Attachment);
}

void storage_impl::AttachmentDaoImpl::insertAttachment(const Attachment &attachment)
{
    // The ten values follow the order of the column list; swapping two of the same type would
    // still run and would store them in each other's column.
    m_daoImplNeeds->run(
        "INSERT INTO ATTACHMENT (ATTACHMENT_ID, TEXT_MESSAGE_ID, ROOM_ID, ATTACHMENT_STATE, FILE_NAME, FILE_SIZE, "
        "FILE_CHECKSUM, PROPERTIES, CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?)",
        STORAGE_IMPL_SITE, attachment.attachmentId(), attachment.textMessageId(), attachment.roomId(),
        int(attachment.attachmentState().value()), attachment.fileName(), attachment.fileSize(),
        attachment.fileChecksum(), attachment.properties().toByteArray(), attachment.createdUtcMillis(),
        attachment.lastModifiedUtcMillis());
}

void storage_impl::AttachmentDaoImpl::updateAttachment(const Attachment &attachment)
{
    // Rewrites every column but the id. The id is bound last because its placeholder stands in the
    // WHERE clause, after the nine of the SET list, unlike in the insert, where it is first. An id
    // not in the table matches no row and changes nothing.
    m_daoImplNeeds->run(
        "UPDATE ATTACHMENT SET TEXT_MESSAGE_ID = ?, ROOM_ID = ?, ATTACHMENT_STATE = ?, FILE_NAME = ?, FILE_SIZE = ?, "
        "FILE_CHECKSUM = ?, PROPERTIES = ?, CREATED_UTC_MILLIS = ?, LAST_MODIFIED_UTC_MILLIS = ? WHERE ATTACHMENT_ID = "
        "?",
        STORAGE_IMPL_SITE, attachment.textMessageId(), attachment.roomId(), int(attachment.attachmentState().value()),
        attachment.fileName(), attachment.fileSize(), attachment.fileChecksum(), attachment.properties().toByteArray(),
        attachment.createdUtcMillis(), attachment.lastModifiedUtcMillis(), attachment.attachmentId());
}

void storage_impl::AttachmentDaoImpl::deleteAttachmentByAttachmentId(qint64 attachmentId)
{
    m_daoImplNeeds->run("DELETE FROM ATTACHMENT WHERE ATTACHMENT_ID = ?", STORAGE_IMPL_SITE, attachmentId);
}

void storage_impl::AttachmentDaoImpl::deleteAttachmentsByRoomId(qint64 roomId)
{
    m_daoImplNeeds->run("DELETE FROM ATTACHMENT WHERE ROOM_ID = ?", STORAGE_IMPL_SITE, roomId);
}

Attachment storage_impl::AttachmentDaoImpl::findAttachmentByAttachmentId(qint64 attachmentId)
{
    return m_daoImplNeeds->readOne<Attachment>("SELECT * FROM ATTACHMENT WHERE ATTACHMENT_ID = ?", STORAGE_IMPL_SITE,
                                               readAttachment, attachmentId);
}

AttachmentList storage_impl::AttachmentDaoImpl::selectAttachmentsByTextMessageId(qint64 textMessageId)
{
    // No ORDER BY, so the order of the list is up to the database and callers must not rely on it.
    return m_daoImplNeeds->readAll<AttachmentList>("SELECT * FROM ATTACHMENT WHERE TEXT_MESSAGE_ID = ?",
                                                   STORAGE_IMPL_SITE, readAttachment, textMessageId);
}

AttachmentList storage_impl::AttachmentDaoImpl::selectAttachmentsByAttachmentIds(const QVector<qint64> &attachmentIds)
{
    // The statement is given as the text before and after the id list, and the ids are placed
    // between the two. The result follows neither the order of attachmentIds nor their number: an
    // unknown id simply yields no row.
    const QVector<Attachment> attachments = m_daoImplNeeds->inListRead<Attachment>(
        "SELECT * FROM ATTACHMENT WHERE ATTACHMENT_ID IN (", attachmentIds, ")", readAttachment, STORAGE_IMPL_SITE);
    return AttachmentList(attachments.toList());
}

EntityIdToLastModifiedMap storage_impl::AttachmentDaoImpl::attachmentIdToLastModifiedMap(qint64 roomId,
                                                                                         const EntityIdRange &range)
{
    // Both ends of the range count: 10 to 20 includes attachments 10 and 20. A range whose first
    // id is above its last matches nothing and gives an empty map.
    EntityIdToLastModifiedMap map;
    DaoImplNeeds::forEachRow(
        m_daoImplNeeds->bound("SELECT ATTACHMENT_ID, LAST_MODIFIED_UTC_MILLIS FROM ATTACHMENT WHERE ROOM_ID = ? "
                              "AND ? <= ATTACHMENT_ID AND ATTACHMENT_ID <= ?",
                              roomId, range.firstEntityId(), range.lastEntityId()),
        STORAGE_IMPL_SITE,
        [&](const QSqlQuery &query) { map.insert(query.value(0).toLongLong(), query.value(1).toLongLong()); });
    return map;
}

EntityIdToLastModifiedMap storage_impl::AttachmentDaoImpl::attachmentIdToLastModifiedMap(qint64 roomId)
{
    // The same two columns as above but for the whole room, without bounds on the id.
    EntityIdToLastModifiedMap map;
    DaoImplNeeds::forEachRow(
        m_daoImplNeeds->bound("SELECT ATTACHMENT_ID, LAST_MODIFIED_UTC_MILLIS FROM ATTACHMENT WHERE ROOM_ID = ?",
                              roomId),
        STORAGE_IMPL_SITE,
        [&](const QSqlQuery &query) { map.insert(query.value(0).toLongLong(), query.value(1).toLongLong()); });
    return map;
}

QVector<qint64> storage_impl::AttachmentDaoImpl::attachmentIdsByUserId(qint64 userId)
{
    // The inner query finds the user's messages, the outer one the attachments that belong to
    // them.
    return m_daoImplNeeds->readAll<QVector<qint64>>(
        "SELECT ATTACHMENT_ID FROM ATTACHMENT WHERE TEXT_MESSAGE_ID IN(SELECT TEXT_MESSAGE_ID FROM TEXT_MESSAGE "
        "WHERE USER_ID = ?)",
        STORAGE_IMPL_SITE, readInt64, userId);
}

void storage_impl::AttachmentDaoImpl::deleteAttachmentsByTextMessageId(qint64 textMessageId)
{
    m_daoImplNeeds->run("DELETE FROM ATTACHMENT WHERE TEXT_MESSAGE_ID = ?", STORAGE_IMPL_SITE, textMessageId);
}

void storage_impl::AttachmentDaoImpl::deleteAttachmentsByUserId(qint64 userId)
{
    // Needs the user's rows in TEXT_MESSAGE to be still there. If they were deleted first, the
    // inner query would find nothing and the attachments would stay behind.
    m_daoImplNeeds->run(
        "DELETE FROM ATTACHMENT WHERE TEXT_MESSAGE_ID IN(SELECT TEXT_MESSAGE_ID FROM TEXT_MESSAGE WHERE USER_ID = ?)",
        STORAGE_IMPL_SITE, userId);
}

QByteArray storage_impl::AttachmentDaoImpl::attachmentSummaryChecksumByRoomId(qint64 roomId, int pageSize)
{
    // Reads the id and modification time of each attachment in the room, splits them into pages
    // and takes the checksum of the pages. File contents and names are not read, so a change has
    // to move LAST_MODIFIED_UTC_MILLIS to be noticed.
    return attachmentIdToLastModifiedMap(roomId).toEntityPages(pageSize).checksum();
}

qint64 storage_impl::AttachmentDaoImpl::attachmentCount()
{
    // COUNT gives one row even for an empty table, with the value 0.
    return m_daoImplNeeds->readOne<qint64>("SELECT COUNT (*) FROM ATTACHMENT", STORAGE_IMPL_SITE, readInt64);
}
