#pragma once

#include <QByteArray>
#include <QMap>
#include <QtGlobal>

#include "persistent_data_entities/entity_id_to_last_modified_map.h"
#include "persistent_data_entities/entity_page.h"
#include "persistent_data_entities/presence_status.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "persistent_data_entities/user_to_room_relation_list.h"
#include "persistent_data_entities/users_to_rooms_chart.h"
#include "vudov_core/arg_list.h"

namespace client_server_protocol_impl {

// The byte forms of the maps, pages and charts that messages carry as one
// ByteArray element each. Integers of the raw records are little-endian.
//
// Every reader gives true on success and only then writes *out; on failure it
// logs at critical level ("Cannot create args" for bytes that are no element
// list, "Wrong args:" with the list's text, "Invalid byteArray.length():" with
// the length) and leaves *out as it was. Nothing here bounds the number of
// entries: the data frame's own limit does.
class NetworkMessageUtil {
public:
    // Id to bytes (summary checksums): an ArgList of Int64 key, ByteArray
    // value per entry, ascending by key. A key given twice keeps the later value.
    static bool fromByteArray(const QByteArray &bytes, QMap<qint64, QByteArray> *out);
    // The same from an already parsed list.
    static bool fromArgs(const ArgList &args, QMap<qint64, QByteArray> *out);
    static QByteArray toByteArray(const QMap<qint64, QByteArray> &map);

    // Id to id (last-modified times): 16-byte records, key then value, and
    // nothing else. Of several records with one key, the one nearest the start
    // gives the value.
    static bool fromByteArray(const QByteArray &bytes, EntityIdToLastModifiedMap *out);
    static QByteArray toByteArray(const EntityIdToLastModifiedMap &map);

    // User id to presence: 9-byte records, id then the status as a signed
    // byte. Never fails: a shorter remainder at the end is ignored, an unknown
    // status takes PresenceStatus::fromInt's fallback, a repeated id the later
    // status.
    static bool fromByteArray(const QByteArray &bytes, QMap<qint64, PresenceStatus> *out);
    static QByteArray toByteArray(const QMap<qint64, PresenceStatus> &map);

    // A page: [Int64 first id, Int64 last id, ByteArray checksum]; a list of
    // pages: one ByteArray element per page.
    static bool fromByteArray(const QByteArray &bytes, EntityPage *out);
    static bool fromByteArray(const QByteArray &bytes, EntityPageList *out);
    static QByteArray toByteArray(const EntityPageList &pages);

    // A relation: [Int64 user id, Int64 room id, ByteArray properties]; a list
    // of relations: one ByteArray element per relation, null ones as any other.
    static bool fromByteArray(const QByteArray &bytes, UserToRoomRelation *out);
    static bool fromByteArray(const QByteArray &bytes, UserToRoomRelationList *out);
    static QByteArray toByteArray(const UserToRoomRelationList &relations);

    // [Int64 target user id, ByteArray users' id to id map, ByteArray rooms'
    // id to id map, ByteArray relation list in the relation map's order],
    // written whatever the null flag; a chart read is not null.
    static bool fromByteArray(const QByteArray &bytes, UsersToRoomsChart *out);
    static QByteArray toByteArray(const UsersToRoomsChart &chart);
};

} // namespace client_server_protocol_impl
