/*
 * Stores and reads messages in TEXT_MESSAGE, running its statements on the connection and helpers
 * of the shared DaoImplNeeds. Whole rows pass through readTextMessage, which relies on column
 * order, while narrower queries read ids, times or properties directly. Read state and issue data
 * sit inside the serialized PROPERTIES column, so SQL narrows the rows by room or type and the
 * code here decodes and filters them. Several methods build ordered results from sorted rows,
 * which ties their ORDER BY to the way they insert. On a new database init has to run first.
 */
#include "storage/storage_impl/src/impl/text_message_dao_impl.h"

#include "persistent_data_entities/discussion_chart.h"
#include "persistent_data_entities/entity_id_range.h"
#include "persistent_data_entities/entity_id_to_last_modified_map.h"
#include "persistent_data_entities/issue_chart.h"
#include "persistent_data_entities/issue_filter.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/text_message_list.h"
#include "persistent_data_entities/unread_text_messages_summary.h"
#include "storage/storage_impl/src/impl/create_table_statements.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/entity_id_counter_dao_impl.h"
#include "vudov_core/time_range.h"

#include <algorithm>

// Columns are taken by position: 0 id, 1 user, 2 room, 3 parent, 4 type, 5 markup, 6 text, 7
// properties, 8 created, 9 last modified. The table's column order must match this, and a
// statement selecting fewer or reordered columns needs its own reader.
TextMessage storage_impl::readTextMessage(const QSqlQuery &query)
{
    // The whole stored byte array: a text may hold U+0000, and Qt 5's
    // QByteArray overload would stop there.
    const QByteArray text = query.value(6).toByteArray();
    return TextMessage(query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toLongLong(),
                       query.value(3).toLongLong(), TextMessageType::fromInt(query.value(4).toInt()),
                       TextMarkupType::fromInt(query.value(5).toInt()),
                       QString::fromUtf8(text.constData(), text.size()),
                       TextMessageProperties::fromByteArray(query.value(7).toByteArray()), query.value(8).toLongLong(),
                       query.value(9).toLongLong());
}

namespace {

// The messages of an IN-list read, in the order the statements gave them.
TextMessageList toTextMessageList(const QVector<TextMessage> &messages)
{
    TextMessageList list;
    list.reserve(messages.size());
    for (const TextMessage &message : messages)
        list.append(message);
    return list;
}

// One issue row of the issue chart's statement.
struct IssueRow {
    qint64 textMessageId;
    qint64 userId;
    qint64 roomId;
    // Kept in serialized form; IssueChartBuilder::add decodes it once the rows are in their final
    // order.
    QByteArray properties;
};

// The aggregate is filled in member order, so the SELECT list in issueChart, the indexes here and
// the members of IssueRow have to change together.
IssueRow readIssueRow(const QSqlQuery &query)
{
    return IssueRow {query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toLongLong(),
                     query.value(3).toByteArray()};
}

// Gathers the admitted issues in ascending id order.
class IssueChartBuilder {
public:
    explicit IssueChartBuilder(const IssueFilter &filter)
        : m_filter(filter)
    {
    }
    // Call this in ascending id order: ids are appended as they come and never sorted afterwards.
    // With 4 and 12 in one status and 9 in another, the lists become {4, 12} and {9}.
    void add(qint64 textMessageId, qint64 userId, qint64 roomId, const QByteArray &propertiesBytes)
    {
        const TextMessageProperties properties = TextMessageProperties::fromByteArray(propertiesBytes);
        // The filter comes before any collection is touched, so a rejected issue adds neither its
        // room nor its author nor its assignees to the chart.
        if (!m_filter.matches(userId, roomId, properties))
            return;
        m_idsByStatus[properties.issueStatus()].append(textMessageId);
        m_roomIds.insert(roomId);
        m_authorUserIds.insert(userId);
        for (const qint64 assignee : properties.issueAssignees())
            m_assigneeUserIds.insert(assignee);
    }
    IssueChart chart() const
    {
        return IssueChart(m_idsByStatus, m_roomIds.vector(), m_authorUserIds.vector(), m_assigneeUserIds.vector());
    }

private:
    // Held by reference, so the filter must outlive the builder; issueChart keeps both within one
    // call.
    const IssueFilter &m_filter;
    QHash<IssueStatus, QVector<qint64>> m_idsByStatus;
    FlatSet<qint64> m_roomIds;
    FlatSet<qint64> m_authorUserIds;
    FlatSet<qint64> m_assigneeUserIds;
};

} // namespace

storage_impl::TextMessageDaoImpl::TextMessageDaoImpl(DaoImplNeeds *daoImplNeeds)
    : m_daoImplNeeds(daoImplNeeds)
{
}

void storage_impl::TextMessageDaoImpl::init()
{
    // The table has to exist before its indexes can be created. They serve the lookups and deletes
    // by user and by room below.
    m_daoImplNeeds->execSqlQuery(QString::fromLatin1(CreateTextMessageTable));
    m_daoImplNeeds->createIndexesIfNotExists(QStringLiteral("TEXT_MESSAGE"),
                                             {QStringLiteral("USER_ID"), QStringLiteral("ROOM_ID")});
}

// The id comes from a separate counter, not from the insert: a caller fetches it first and puts it
// into the message, and insertTextMessage stores whatever id the message carries.
qint64 storage_impl::TextMessageDaoImpl::nextTextMessageId()
{
    return m_daoImplNeeds->entityIdCounterDao()->nextEntityId(EntityType::TextMessage);
}

void storage_impl::TextMessageDaoImpl::insertTextMessage(const TextMessage &textMessage)
{
    // The text goes in as its UTF-8 bytes (a BLOB in the TEXT column).
    m_daoImplNeeds->run(
        "INSERT INTO TEXT_MESSAGE (TEXT_MESSAGE_ID, USER_ID, ROOM_ID, PARENT_TEXT_MESSAGE_ID, TEXT_MESSAGE_TYPE, "
        "TEXT_MARKUP_TYPE, TEXT_MESSAGE_TEXT, PROPERTIES, CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        STORAGE_IMPL_SITE, textMessage.textMessageId(), textMessage.userId(), textMessage.roomId(),
        textMessage.parentTextMessageId(), int(textMessage.textMessageType().value()),
        int(textMessage.textMarkupType().value()), textMessage.text().toUtf8(), textMessage.properties().toByteArray(),
        textMessage.createdUtcMillis(), textMessage.lastModifiedUtcMillis());
}

// Replaces every column but the id, PROPERTIES included, so the message passed in must be
// complete: read timestamps missing from it are gone from the row afterwards. The id is bound last
// because its placeholder stands in the WHERE clause.
void storage_impl::TextMessageDaoImpl::updateTextMessage(const TextMessage &textMessage)
{
    m_daoImplNeeds->run(
        "UPDATE TEXT_MESSAGE SET USER_ID = ?, ROOM_ID = ?, PARENT_TEXT_MESSAGE_ID = ?, TEXT_MESSAGE_TYPE = ?, "
        "TEXT_MARKUP_TYPE = ?, TEXT_MESSAGE_TEXT = ?, PROPERTIES = ?, CREATED_UTC_MILLIS = ?, "
        "LAST_MODIFIED_UTC_MILLIS = ? WHERE TEXT_MESSAGE_ID = ?",
        STORAGE_IMPL_SITE, textMessage.userId(), textMessage.roomId(), textMessage.parentTextMessageId(),
        int(textMessage.textMessageType().value()), int(textMessage.textMarkupType().value()),
        textMessage.text().toUtf8(), textMessage.properties().toByteArray(), textMessage.createdUtcMillis(),
        textMessage.lastModifiedUtcMillis(), textMessage.textMessageId());
}

// Selects by the message's own id only; replies naming it as their parent are not matched by this
// statement.
void storage_impl::TextMessageDaoImpl::deleteTextMessageByTextMessageId(qint64 textMessageId)
{
    m_daoImplNeeds->run("DELETE FROM TEXT_MESSAGE WHERE TEXT_MESSAGE_ID = ?", STORAGE_IMPL_SITE, textMessageId);
}

void storage_impl::TextMessageDaoImpl::deleteTextMessagesByUserId(qint64 userId)
{
    m_daoImplNeeds->run("DELETE FROM TEXT_MESSAGE WHERE USER_ID = ?", STORAGE_IMPL_SITE, userId);
}

void storage_impl::TextMessageDaoImpl::deleteTextMessagesByRoomId(qint64 roomId)
{
    m_daoImplNeeds->run("DELETE FROM TEXT_MESSAGE WHERE ROOM_ID = ?", STORAGE_IMPL_SITE, roomId);
}

// Both ends are included: 10 to 12 deletes 10, 11 and 12. The room condition is needed because all
// rooms draw their ids from one counter, so messages of other rooms can lie in the same range.
void storage_impl::TextMessageDaoImpl::deleteTextMessagesByRoomIdAndTextMessageIdRange(qint64 roomId,
                                                                                       const EntityIdRange &range)
{
    m_daoImplNeeds->run("DELETE FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND TEXT_MESSAGE_ID >= ? AND TEXT_MESSAGE_ID <= ?",
                        STORAGE_IMPL_SITE, roomId, range.firstEntityId(), range.lastEntityId());
}

TextMessage storage_impl::TextMessageDaoImpl::findTextMessageByTextMessageId(qint64 textMessageId)
{
    return m_daoImplNeeds->readOne<TextMessage>("SELECT * FROM TEXT_MESSAGE WHERE TEXT_MESSAGE_ID = ?",
                                                STORAGE_IMPL_SITE, readTextMessage, textMessageId);
}

// The highest id counts as the last message. If the user wrote nothing in the room, MAX gives
// NULL, the comparison with it matches nothing, and readOne finds no row.
TextMessage storage_impl::TextMessageDaoImpl::lastTextMessageByUserIdAndRoomId(qint64 userId, qint64 roomId)
{
    return m_daoImplNeeds->readOne<TextMessage>(
        "SELECT * FROM TEXT_MESSAGE WHERE TEXT_MESSAGE_ID = (SELECT MAX(TEXT_MESSAGE_ID) FROM TEXT_MESSAGE "
        "WHERE USER_ID = ? AND ROOM_ID = ?)",
        STORAGE_IMPL_SITE, readTextMessage, userId, roomId);
}

// A parent id below 1 marks a message that is not a reply. Descending order with LIMIT 1 takes the
// highest such id in the room.
TextMessage storage_impl::TextMessageDaoImpl::lastTopLevelTextMessageInRoom(qint64 roomId)
{
    return m_daoImplNeeds->readOne<TextMessage>(
        "SELECT * FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND PARENT_TEXT_MESSAGE_ID < 1 "
        "ORDER BY TEXT_MESSAGE_ID DESC LIMIT 1",
        STORAGE_IMPL_SITE, readTextMessage, roomId);
}

TextMessageList
storage_impl::TextMessageDaoImpl::selectTextMessagesByRoomIdsAndTextMessageType(const QVector<qint64> &roomIds,
                                                                                TextMessageType textMessageType)
{
    // One literal per type: nothing but the list's numbers is built at run time.
    const char *suffix = ")AND TEXT_MESSAGE_TYPE = 0";
    // Types other than these two keep the suffix for type 0. Each literal has to equal the number
    // insertTextMessage stores for that type, and the leading parenthesis closes the IN list
    // opened in the statement's first part.
    if (textMessageType == TextMessageType::Issue)
        suffix = ")AND TEXT_MESSAGE_TYPE = 256";
    else if (textMessageType == TextMessageType::Meeting)
        suffix = ")AND TEXT_MESSAGE_TYPE = 512";
    // There is no ORDER BY, so callers cannot count on id order in the result.
    return toTextMessageList(m_daoImplNeeds->inListRead<TextMessage>(
        "SELECT * FROM TEXT_MESSAGE WHERE ROOM_ID IN (", roomIds, suffix, readTextMessage, STORAGE_IMPL_SITE));
}

// Reads the issues by one of two routes, depending on whether the filter names rooms, and feeds
// both into the same builder. The SQL only narrows by type and room; the builder applies the full
// filter to each row.
IssueChart storage_impl::TextMessageDaoImpl::issueChart(const IssueFilter &issueFilter)
{
    IssueChartBuilder builder(issueFilter);
    // An empty room list means every room here, not none.
    if (issueFilter.roomIds().isEmpty()) {
        // Run once in a while over every issue: not worth a cached statement.
        QSqlQuery query(*m_daoImplNeeds->database());
        // Set before prepare, as Qt requires, so that the rows are not cached while the whole
        // table is walked.
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT TEXT_MESSAGE_ID, USER_ID, ROOM_ID, PROPERTIES FROM TEXT_MESSAGE "
                                     "WHERE TEXT_MESSAGE_TYPE = 256 ORDER BY TEXT_MESSAGE_ID ASC"));
        DaoImplNeeds::check(query, STORAGE_IMPL_SITE);
        DaoImplNeeds::forEachRow(&query, STORAGE_IMPL_SITE, [&](const QSqlQuery &row) {
            builder.add(row.value(0).toLongLong(), row.value(1).toLongLong(), row.value(2).toLongLong(),
                        row.value(3).toByteArray());
        });
        return builder.chart();
    }
    // Chunks are cut by room: merged back into id order, so that every
    // status keeps its ids ascending.
    const std::function<bool(const IssueRow &, const IssueRow &)> byId = [](const IssueRow &a, const IssueRow &b) {
        // If one chunk yields ids 3 and 8 and the next 5 and 6, merging by this order gives 3, 5,
        // 6, 8.
        return a.textMessageId < b.textMessageId;
    };
    // ORDER BY sorts within one chunk only; byId puts the chunks in order relative to each other.
    // Without it the builder's lists would depend on how the rooms were split.
    const QVector<IssueRow> rows = m_daoImplNeeds->inListRead<IssueRow>(
        "SELECT TEXT_MESSAGE_ID, USER_ID, ROOM_ID, PROPERTIES FROM TEXT_MESSAGE WHERE TEXT_MESSAGE_TYPE = 256 "
        "AND ROOM_ID IN (",
        issueFilter.roomIds(), ")  ORDER BY TEXT_MESSAGE_ID ASC", readIssueRow, STORAGE_IMPL_SITE, byId);
    for (const IssueRow &row : rows)
        builder.add(row.textMessageId, row.userId, row.roomId, row.properties);
    return builder.chart();
}

QVector<qint64> storage_impl::TextMessageDaoImpl::selectAllTextMessageIds()
{
    return m_daoImplNeeds->readAll<QVector<qint64>>(
        "SELECT TEXT_MESSAGE_ID FROM TEXT_MESSAGE ORDER BY TEXT_MESSAGE_ID ASC", STORAGE_IMPL_SITE, readInt64);
}

// Covers all rooms and includes replies as well as top-level messages.
QVector<qint64> storage_impl::TextMessageDaoImpl::selectTextMessageIdsByUserId(qint64 userId)
{
    return m_daoImplNeeds->readAll<QVector<qint64>>(
        "SELECT TEXT_MESSAGE_ID FROM TEXT_MESSAGE WHERE USER_ID = ? ORDER BY TEXT_MESSAGE_ID ASC", STORAGE_IMPL_SITE,
        readInt64, userId);
}

QVector<qint64> storage_impl::TextMessageDaoImpl::selectTextMessageIdsByUserIdAndRoomId(qint64 userId, qint64 roomId)
{
    return m_daoImplNeeds->readAll<QVector<qint64>>(
        "SELECT TEXT_MESSAGE_ID FROM TEXT_MESSAGE WHERE USER_ID = ? AND ROOM_ID = ? ORDER BY TEXT_MESSAGE_ID ASC",
        STORAGE_IMPL_SITE, readInt64, userId, roomId);
}

// An id without a row adds nothing, so the result can be shorter than the request. The statement
// sets no order either: match messages by their id, not by their position in the argument.
TextMessageList
storage_impl::TextMessageDaoImpl::selectTextMessagesByTextMessageIds(const QVector<qint64> &textMessageIds)
{
    return toTextMessageList(
        m_daoImplNeeds->inListRead<TextMessage>("SELECT * FROM TEXT_MESSAGE WHERE TEXT_MESSAGE_ID IN (", textMessageIds,
                                                ")", readTextMessage, STORAGE_IMPL_SITE));
}

EntityIdToLastModifiedMap storage_impl::TextMessageDaoImpl::textMessageIdToLastModifiedMap(qint64 roomId)
{
    // Rows come descending, so each goes in at the front: no search per row.
    EntityIdToLastModifiedMap map;
    DaoImplNeeds::forEachRow(
        m_daoImplNeeds->bound("SELECT TEXT_MESSAGE_ID, LAST_MODIFIED_UTC_MILLIS FROM TEXT_MESSAGE WHERE ROOM_ID = ? "
                              "ORDER BY TEXT_MESSAGE_ID DESC",
                              roomId),
        STORAGE_IMPL_SITE, [&](const QSqlQuery &query) {
            // The position must agree with the ORDER BY: rows 9, 7, 4 each go before the previous
            // one and leave 4, 7, 9. Change the two together.
            map.insert(map.constBegin(), query.value(0).toLongLong(), query.value(1).toLongLong());
        });
    return map;
}

// Limited to ids from the first to the last of the range, both included. Rows come ascending here,
// so each goes in at the end, the reverse of the overload for the whole room.
EntityIdToLastModifiedMap storage_impl::TextMessageDaoImpl::textMessageIdToLastModifiedMap(qint64 roomId,
                                                                                           const EntityIdRange &range)
{
    EntityIdToLastModifiedMap map;
    DaoImplNeeds::forEachRow(
        m_daoImplNeeds->bound("SELECT TEXT_MESSAGE_ID, LAST_MODIFIED_UTC_MILLIS FROM TEXT_MESSAGE WHERE ROOM_ID = ? "
                              "AND ? <= TEXT_MESSAGE_ID AND TEXT_MESSAGE_ID <= ? ORDER BY TEXT_MESSAGE_ID ASC",
                              roomId, range.firstEntityId(), range.lastEntityId()),
        STORAGE_IMPL_SITE, [&](const QSqlQuery &query) {
            map.insert(map.constEnd(), query.value(0).toLongLong(), query.value(1).toLongLong());
        });
    return map;
}

// The checksum is computed from ids and last-modified times alone, so it reflects an edit only if
// that edit changes LAST_MODIFIED_UTC_MILLIS. Two checksums are comparable only when made with the
// same page size. Each call reads the id and time of every message in the room.
QByteArray storage_impl::TextMessageDaoImpl::textMessageSummaryChecksumByRoomId(qint64 roomId, int pageSize)
{
    return textMessageIdToLastModifiedMap(roomId).toEntityPages(pageSize).checksum();
}

// Returns the newest messages above the given id, which is itself excluded. With ids 1 to 10,
// textMessageId 4 and limit 3, the query yields 10, 9, 8 and the caller gets 8, 9, 10; 5 to 7 are
// left out.
TextMessageList storage_impl::TextMessageDaoImpl::selectLatestTextMessagesInRoom(qint64 roomId, qint64 textMessageId,
                                                                                 int limit)
{
    TextMessageList messages = m_daoImplNeeds->readAll<TextMessageList>(
        "SELECT * FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND TEXT_MESSAGE_ID > ? ORDER BY TEXT_MESSAGE_ID DESC LIMIT ?",
        STORAGE_IMPL_SITE, readTextMessage, roomId, textMessageId, limit);
    // Descending order was needed for LIMIT to keep the newest rows; callers get them oldest
    // first.
    std::reverse(messages.begin(), messages.end());
    return messages;
}

// Walks all messages in the rooms the user belongs to and keeps those without a read timestamp of
// that user. The cost grows with the number of stored messages, not with the number of unread
// ones.
UnreadTextMessagesSummary storage_impl::TextMessageDaoImpl::unreadTextMessagesSummaryByUserId(qint64 userId)
{
    UnreadTextMessagesSummary::RoomIdToUnreadTextMessageIds unread;
    DaoImplNeeds::forEachRow(
        m_daoImplNeeds->bound("SELECT TEXT_MESSAGE_ID, ROOM_ID, PROPERTIES FROM TEXT_MESSAGE WHERE ROOM_ID IN "
                              "(SELECT ROOM_ID FROM USER_TO_ROOM_RELATION WHERE USER_ID = ?) "
                              "ORDER BY TEXT_MESSAGE_ID ASC",
                              userId),
        STORAGE_IMPL_SITE, [&](const QSqlQuery &query) {
            // The room's entry is created only on a hit, so a room with everything read does not
            // appear in the map.
            if (!TextMessageProperties::readTimestampsFromByteArray(query.value(2).toByteArray()).contains(userId))
                unread[query.value(1).toLongLong()].insert(query.value(0).toLongLong());
        });
    return UnreadTextMessagesSummary(userId, unread);
}

// Reads, changes and writes back the properties of one message at a time. The whole column is
// rewritten, so it must be decoded first to keep the other users' timestamps and the remaining
// properties. LAST_MODIFIED_UTC_MILLIS stays as it was, and so does the room's summary checksum.
void storage_impl::TextMessageDaoImpl::setTextMessageReadTimestampsByTextMessageIds(
    const QVector<qint64> &textMessageIds, qint64 userId, qint64 readUtcMillis)
{
    // PROPERTIES is column 0 in this one-column SELECT, not 7 as in readTextMessage.
    const auto readProperties = [](const QSqlQuery &query) {
        return TextMessageProperties::fromByteArray(query.value(0).toByteArray());
    };
    for (const qint64 textMessageId : textMessageIds) {
        TextMessageProperties properties = m_daoImplNeeds->readOne<TextMessageProperties>(
            "SELECT PROPERTIES FROM TEXT_MESSAGE WHERE TEXT_MESSAGE_ID = ?", STORAGE_IMPL_SITE, readProperties,
            textMessageId);
        properties.textMessageReadTimestamps().insert(userId, readUtcMillis);
        m_daoImplNeeds->run("UPDATE TEXT_MESSAGE SET PROPERTIES = ? WHERE TEXT_MESSAGE_ID = ?", STORAGE_IMPL_SITE,
                            properties.toByteArray(), textMessageId);
    }
}

// Marks what the user has not read yet and returns those ids in ascending order. Messages with a
// timestamp of that user are left out, so they keep their earlier time. If nothing is unread, no
// row is written and the result is empty.
QVector<qint64> storage_impl::TextMessageDaoImpl::setReadTimestampsForUnreadTextMessagesInRoom(qint64 roomId,
                                                                                               qint64 userId,
                                                                                               qint64 readUtcMillis)
{
    QVector<qint64> unreadIds;
    DaoImplNeeds::forEachRow(
        m_daoImplNeeds->bound(
            "SELECT TEXT_MESSAGE_ID, PROPERTIES FROM TEXT_MESSAGE WHERE ROOM_ID = ? ORDER BY TEXT_MESSAGE_ID ASC",
            roomId),
        STORAGE_IMPL_SITE, [&](const QSqlQuery &query) {
            if (!TextMessageProperties::readTimestampsFromByteArray(query.value(1).toByteArray()).contains(userId))
                unreadIds.append(query.value(0).toLongLong());
        });
    // Writing starts after the read loop has ended, so the rows are not updated while the SELECT
    // over the same table is still being stepped.
    setTextMessageReadTimestampsByTextMessageIds(unreadIds, userId, readUtcMillis);
    return unreadIds;
}

// Looks at the messages and not at room membership, so authors who have left the room are included
// while their messages remain.
QVector<qint64> storage_impl::TextMessageDaoImpl::selectUserIdsWhoCreatedTextMessagesInRoom(qint64 roomId)
{
    return m_daoImplNeeds->readAll<QVector<qint64>>(
        "SELECT DISTINCT USER_ID FROM TEXT_MESSAGE WHERE ROOM_ID = ? ORDER BY USER_ID ASC", STORAGE_IMPL_SITE,
        readInt64, roomId);
}

// Splits the room's messages into top-level ids and replies grouped by parent. Rows (1, parent 0),
// (2, parent 1), (3, parent 0) give top-level {1, 3} and replies {1: {2}}; the creation times
// cover all three.
DiscussionChart storage_impl::TextMessageDaoImpl::discussionChartByRoomId(qint64 roomId)
{
    FlatSet<qint64> topLevelIds;
    DiscussionChart::DiscussionTextMessageIds replyIds;
    DiscussionChart::TextMessageCreatedUtcMillis createdUtcMillis;
    DaoImplNeeds::forEachRow(
        m_daoImplNeeds->bound("SELECT TEXT_MESSAGE_ID, PARENT_TEXT_MESSAGE_ID, CREATED_UTC_MILLIS FROM TEXT_MESSAGE "
                              "WHERE ROOM_ID = ? ORDER BY TEXT_MESSAGE_ID ASC",
                              roomId),
        STORAGE_IMPL_SITE, [&](const QSqlQuery &query) {
            const qint64 id = query.value(0).toLongLong();
            const qint64 parentId = query.value(1).toLongLong();
            // Ascending ids: each set and map grows at its end.
            if (parentId <= 0)
                topLevelIds.insert(id);
            else
                replyIds[parentId].insert(id);
            createdUtcMillis.insert(createdUtcMillis.constEnd(), id, query.value(2).toLongLong());
        });
    return DiscussionChart(roomId, topLevelIds, replyIds, createdUtcMillis);
}

// Counts every row: all rooms and types, replies included.
qint64 storage_impl::TextMessageDaoImpl::textMessageCount()
{
    return m_daoImplNeeds->readOne<qint64>("SELECT COUNT (*) FROM TEXT_MESSAGE", STORAGE_IMPL_SITE, readInt64);
}

// The start of the time range is included and its end is not. With messages 10, 20 and 30 created
// at 100, 200 and 300, the range 100 to 300 gives ids 10 to 20. Replies are ignored.
EntityIdRange
storage_impl::TextMessageDaoImpl::topLevelTextMessageIdRangeByRoomIdAndCreatedTimeRange(qint64 roomId,
                                                                                        const TimeRange &timeRange)
{
    // Read as a QVariant so that a missing row, which leaves it invalid, can be told apart from a
    // number.
    const QVariant first = DaoImplNeeds::readOne<QVariant>(
        m_daoImplNeeds->bound("SELECT TEXT_MESSAGE_ID FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND "
                              "PARENT_TEXT_MESSAGE_ID = 0 AND CREATED_UTC_MILLIS >= ? ORDER BY TEXT_MESSAGE_ID ASC",
                              roomId, timeRange.fromUtcMillis()),
        STORAGE_IMPL_SITE, readFirstColumn);
    // Nothing was created at or after the start, so the second query is not needed.
    if (!first.isValid())
        return EntityIdRange();
    const QVariant last = DaoImplNeeds::readOne<QVariant>(
        m_daoImplNeeds->bound("SELECT TEXT_MESSAGE_ID FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND "
                              "PARENT_TEXT_MESSAGE_ID = 0 AND CREATED_UTC_MILLIS < ? ORDER BY TEXT_MESSAGE_ID DESC",
                              roomId, timeRange.toUtcMillis()),
        STORAGE_IMPL_SITE, readFirstColumn);
    if (!last.isValid())
        return EntityIdRange();
    return EntityIdRange(first.toLongLong(), last.toLongLong());
}
