/*
 * Extracts the distinct room or user ids from a list of relations and prints the list on one line.
 * The list itself is left unchanged.
 */
#include "persistent_data_entities/user_to_room_relation_list.h"

#include "vudov_core/function_name.h"

FlatSet<qint64> UserToRoomRelationList::roomIds() const
{
    // Ids are collected with repeats and left to FlatSet to reduce: relations 4:9 and 5:9 give 9,
    // 9 here and a single 9 in the result.
    QVector<qint64> ids;
    ids.reserve(size());
    for (const UserToRoomRelation &relation : *this)
        ids.append(relation.roomId());
    return FlatSet<qint64>(ids);
}

FlatSet<qint64> UserToRoomRelationList::userIds() const
{
    QVector<qint64> ids;
    ids.reserve(size());
    for (const UserToRoomRelation &relation : *this)
        ids.append(relation.userId());
    return FlatSet<qint64>(ids);
}

QString UserToRoomRelationList::toString() const
{
    // An empty list prints as the class name followed by "[]".
    QString result = VUDOV_SHORT_CLASS_NAME;
    result += QLatin1Char('[');
    bool first = true;
    for (const UserToRoomRelation &relation : *this) {
        if (!first)
            result += QStringLiteral(", ");
        first = false;
        result += QString::number(relation.userId()) + QLatin1Char(':') + QString::number(relation.roomId())
                  + QLatin1Char(':') + relation.properties().toString();
    }
    result += QLatin1Char(']');
    return result;
}
