/*
 * Turns maps, entity pages, relations and the users-to-rooms chart into the byte arrays that
 * messages carry, and back. Two encodings are used: element lists built with ArgList, whose
 * readers share the parsing and logging helpers at the top, and packed fixed-size records walked
 * by byte offset. Readers fill local variables and assign *out as their last step, which is what
 * keeps a failure midway from touching the caller's value. The chart nests these forms, calling
 * the map and relation-list overloads for three of its four elements.
 */
#include "client_server_protocol/impl/network_message_util.h"

#include <QMessageLogger>
#include <QtDebug>
#include <QtEndian>

#include "persistent_data_entities/user_to_room_relation_map.h"
#include "vudov_core/byte_array_writer.h"
#include "vudov_core/peer_text.h"

// The helpers log through the logger of the function that calls them, so every
// line names that function's full signature and its line in this file.
#define TOLVAR_CALLER_LOG QMessageLogger(QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC)

namespace client_server_protocol_impl {

namespace {

// Two 8-byte integers, so the second one sits at offset 8 of its record.
constexpr int IdToIdRecordBytes = 16;
// An 8-byte id and one status byte, with no padding between records.
constexpr int PresenceRecordBytes = 9;

// The logger argument is usually a temporary built by TOLVAR_CALLER_LOG. It lives until the call
// returns, so the reference must not be kept.
bool parsed(const QByteArray &bytes, ArgList *args, const QMessageLogger &log)
{
    if (ArgList::fromByteArray(bytes, args))
        return true;
    log.critical() << "Cannot create args";
    return false;
}

// Gives false itself, so that a reader can log and leave in a single return statement.
bool wrongArgs(const ArgList &args, const QMessageLogger &log)
{
    // The list holds the peer's strings.
    log.critical().noquote() << "Wrong args:" << PeerText::quotedForLog(args.toString());
    return false;
}

// One ByteArray element per item, each read by readOne (which logs its own
// failure); the list adds its "Wrong args:" line.
template <typename List>
bool readElementList(const QByteArray &bytes, List *out,
                     bool (*readOne)(const QByteArray &, typename List::value_type *), const QMessageLogger &log)
{
    ArgList args;
    if (!parsed(bytes, &args, log))
        return false;
    List list;
    for (int i = 0; i < args.count(); ++i) {
        QByteArray element;
        if (!args.getByteArray(i, &element))
            return wrongArgs(args, log);
        typename List::value_type item;
        // A bad element produces two log entries: readOne reports the element, then this adds the
        // enclosing list. One bad element rejects the whole list, and the items gathered so far
        // are dropped with the local.
        if (!readOne(element, &item))
            return wrongArgs(args, log);
        list.append(item);
    }
    *out = list;
    return true;
}

// Keeps the list's order and writes duplicates as they come.
template <typename List, typename WriteOne>
QByteArray writeElementList(const List &list, WriteOne writeOne)
{
    ArgList args;
    for (const auto &item : list)
        args.appendByteArray(writeOne(item));
    return args.toByteArray();
}

// A page and a relation share one shape: [Int64, Int64, ByteArray].
QByteArray idsAndBytes(qint64 first, qint64 second, const QByteArray &bytes)
{
    ArgList args;
    args.appendInt64(first);
    args.appendInt64(second);
    args.appendByteArray(bytes);
    return args.toByteArray();
}

// Writes straight into its out parameters, so first and second may already be set when a later
// element fails. Callers therefore pass locals and build the real object only after true.
bool readIdsAndBytes(const QByteArray &bytes, qint64 *first, qint64 *second, QByteArray *tail,
                     const QMessageLogger &log)
{
    ArgList args;
    if (!parsed(bytes, &args, log))
        return false;
    if (!args.getInt64(0, first) || !args.getInt64(1, second) || !args.getByteArray(2, tail))
        return wrongArgs(args, log);
    return true;
}

QByteArray pageBytes(const EntityPage &page)
{
    return idsAndBytes(page.firstEntityId(), page.lastEntityId(), page.checksum());
}

QByteArray relationBytes(const UserToRoomRelation &relation)
{
    return idsAndBytes(relation.userId(), relation.roomId(), relation.properties().toByteArray());
}

} // namespace

bool NetworkMessageUtil::fromByteArray(const QByteArray &bytes, QMap<qint64, QByteArray> *out)
{
    ArgList args;
    if (!parsed(bytes, &args, TOLVAR_CALLER_LOG))
        return false;
    // An odd count means a key without a value: five elements would be two pairs and a lone key.
    // Testing here puts this function's name in the log, while a bad element inside a pair is
    // logged under fromArgs.
    if (args.count() % 2 != 0)
        return wrongArgs(args, TOLVAR_CALLER_LOG);
    return fromArgs(args, out);
}

bool NetworkMessageUtil::fromArgs(const ArgList &args, QMap<qint64, QByteArray> *out)
{
    QMap<qint64, QByteArray> map;
    for (int i = 0; i < args.count(); i += 2) {
        qint64 key = 0;
        QByteArray value;
        if (!args.getInt64(i, &key) || !args.getByteArray(i + 1, &value))
            return wrongArgs(args, TOLVAR_CALLER_LOG);
        map.insert(key, value);
    }
    *out = map;
    return true;
}

// QMap iterates in ascending key order, so equal maps give equal bytes however they were filled.
QByteArray NetworkMessageUtil::toByteArray(const QMap<qint64, QByteArray> &map)
{
    ArgList args;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        args.appendInt64(it.key());
        args.appendByteArray(it.value());
    }
    return args.toByteArray();
}

bool NetworkMessageUtil::fromByteArray(const QByteArray &bytes, EntityIdToLastModifiedMap *out)
{
    // 40 bytes leave a remainder of 8 and are refused. Empty input passes and gives an empty map.
    if (bytes.size() % IdToIdRecordBytes != 0) {
        qCritical() << "Invalid byteArray.length():" << bytes.size();
        return false;
    }
    // From the last record to the first: in well-formed bytes each key is then
    // below every key inserted so far and goes in at the front in constant
    // time; a key met again is overwritten by the record nearer the start.
    EntityIdToLastModifiedMap map;
    const char *data = bytes.constData();
    // For 48 bytes the offsets are 32, 16 and 0. For empty input the start is -16 and the loop
    // does not run, which needs offset to be signed.
    for (int offset = bytes.size() - IdToIdRecordBytes; offset >= 0; offset -= IdToIdRecordBytes) {
        const qint64 key = qFromLittleEndian<qint64>(data + offset);
        const qint64 value = qFromLittleEndian<qint64>(data + offset + 8);
        // The isEmpty test must come first, since firstKey needs an entry to look at. With keys 5,
        // 7, 7 in the bytes, the last 7 goes in at the front, the middle 7 is not below it and
        // overwrites its value through the plain insert, then 5 goes in at the front.
        if (map.isEmpty() || key < map.firstKey())
            map.insert(map.constBegin(), key, value);
        else
            map.insert(key, value);
    }
    *out = map;
    return true;
}

QByteArray NetworkMessageUtil::toByteArray(const EntityIdToLastModifiedMap &map)
{
    ByteArrayWriter writer;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        writer.writeInt64(it.key());
        writer.writeInt64(it.value());
    }
    return writer.data();
}

bool NetworkMessageUtil::fromByteArray(const QByteArray &bytes, QMap<qint64, PresenceStatus> *out)
{
    QMap<qint64, PresenceStatus> map;
    const char *data = bytes.constData();
    // The condition asks for a whole record before reading it: 20 bytes give records at 0 and 9,
    // and the last two bytes are left because 18 + 9 exceeds 20. The cast to qint8 keeps the
    // status signed even on platforms where char is unsigned.
    for (int offset = 0; offset + PresenceRecordBytes <= bytes.size(); offset += PresenceRecordBytes)
        map.insert(qFromLittleEndian<qint64>(data + offset), PresenceStatus::fromInt(qint8(data[offset + 8])));
    *out = map;
    return true;
}

QByteArray NetworkMessageUtil::toByteArray(const QMap<qint64, PresenceStatus> &map)
{
    ByteArrayWriter writer;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        writer.writeInt64(it.key());
        writer.writeInt8(qint8(it.value().value()));
    }
    return writer.data();
}

bool NetworkMessageUtil::fromByteArray(const QByteArray &bytes, EntityPage *out)
{
    qint64 firstEntityId = 0;
    qint64 lastEntityId = 0;
    QByteArray checksum;
    if (!readIdsAndBytes(bytes, &firstEntityId, &lastEntityId, &checksum, TOLVAR_CALLER_LOG))
        return false;
    *out = EntityPage(firstEntityId, lastEntityId, checksum);
    return true;
}

bool NetworkMessageUtil::fromByteArray(const QByteArray &bytes, EntityPageList *out)
{
    // The address names an overloaded function; the type of the readOne parameter, fixed by the
    // list's value_type, selects the single-page overload.
    return readElementList(bytes, out, &NetworkMessageUtil::fromByteArray, TOLVAR_CALLER_LOG);
}

QByteArray NetworkMessageUtil::toByteArray(const EntityPageList &pages)
{
    return writeElementList(pages, &pageBytes);
}

bool NetworkMessageUtil::fromByteArray(const QByteArray &bytes, UserToRoomRelation *out)
{
    qint64 userId = 0;
    qint64 roomId = 0;
    QByteArray properties;
    // Success depends on the three elements alone; the result of parsing the properties bytes is
    // not tested here.
    if (!readIdsAndBytes(bytes, &userId, &roomId, &properties, TOLVAR_CALLER_LOG))
        return false;
    *out = UserToRoomRelation(userId, roomId, UserToRoomRelationProperties::fromByteArray(properties));
    return true;
}

bool NetworkMessageUtil::fromByteArray(const QByteArray &bytes, UserToRoomRelationList *out)
{
    return readElementList(bytes, out, &NetworkMessageUtil::fromByteArray, TOLVAR_CALLER_LOG);
}

QByteArray NetworkMessageUtil::toByteArray(const UserToRoomRelationList &relations)
{
    return writeElementList(relations, &relationBytes);
}

// Decodes in two stages: first the four outer elements, then the three byte arrays among them. The
// chart is built only when both stages have succeeded.
bool NetworkMessageUtil::fromByteArray(const QByteArray &bytes, UsersToRoomsChart *out)
{
    ArgList args;
    if (!parsed(bytes, &args, TOLVAR_CALLER_LOG))
        return false;
    qint64 targetUserId = 0;
    QByteArray userPairs;
    QByteArray roomPairs;
    QByteArray relationListBytes;
    if (!args.getInt64(0, &targetUserId) || !args.getByteArray(1, &userPairs) || !args.getByteArray(2, &roomPairs)
        || !args.getByteArray(3, &relationListBytes))
        return wrongArgs(args, TOLVAR_CALLER_LOG);
    EntityIdToLastModifiedMap userIdToLastModified;
    EntityIdToLastModifiedMap roomIdToLastModified;
    UserToRoomRelationList relations;
    // The tests stop at the first failure, so the log holds that nested reader's own message
    // followed by this one with the outer list.
    if (!fromByteArray(userPairs, &userIdToLastModified) || !fromByteArray(roomPairs, &roomIdToLastModified)
        || !fromByteArray(relationListBytes, &relations))
        return wrongArgs(args, TOLVAR_CALLER_LOG);
    *out =
        UsersToRoomsChart(targetUserId, userIdToLastModified, roomIdToLastModified, UserToRoomRelationMap(relations));
    return true;
}

// The order of the appends must match the indexes 0 to 3 that the reader uses.
QByteArray NetworkMessageUtil::toByteArray(const UsersToRoomsChart &chart)
{
    ArgList args;
    args.appendInt64(chart.targetUserId());
    // The conversion to EntityIdToLastModifiedMap selects the overload that writes 16-byte
    // records, the form the reader expects here.
    args.appendByteArray(toByteArray(EntityIdToLastModifiedMap(chart.userIdToLastModifiedPairs())));
    args.appendByteArray(toByteArray(EntityIdToLastModifiedMap(chart.roomIdToLastModifiedPairs())));
    args.appendByteArray(toByteArray(chart.userToRoomRelations().values()));
    return args.toByteArray();
}

} // namespace client_server_protocol_impl
