/*
 * Collects what one user may see into a chart: his rooms, the users visible to him and the
 * memberships of those rooms. build reads the rooms first, takes the users from visibleUsers and
 * hands both to the chart as ids mapped to last-modified times, together with the relations.
 */
#include "engine/users_to_rooms_chart_builder.h"

#include "engine/engine.h"
#include "engine/engine_util.h"
#include "engine/room_engine.h"
#include "engine/text_message_engine.h"
#include "engine/user_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "persistent_data_entities/room_list.h"

#include <QDebug>

UsersToRoomsChartBuilder::UsersToRoomsChartBuilder(qint64 targetUserId, Engine *engine)
    : m_targetUserId(targetUserId)
    , m_engine(engine)
{
}

UsersToRoomsChart UsersToRoomsChartBuilder::build()
{
    const RoomList rooms = m_engine->roomEngine()->selectRoomsByUserId(m_targetUserId).uniqueByRoomId();
    QMap<qint64, qint64> userTimes;
    for (const User &user : visibleUsers())
        userTimes.insert(user.userId(), user.lastModifiedUtcMillis());
    QMap<qint64, qint64> roomTimes;
    QVector<qint64> roomIds;
    for (const Room &room : rooms) {
        roomTimes.insert(room.roomId(), room.lastModifiedUtcMillis());
        roomIds << room.roomId();
    }
    // Restricted to the room ids gathered above, so an administrator's wider view of users adds no
    // memberships from other rooms.
    const UserToRoomRelationMap relations(
        m_engine->userToRoomRelationEngine()->selectUserToRoomRelationsByRoomIds(roomIds));
    return UsersToRoomsChart(m_targetUserId, userTimes, roomTimes, relations);
}

UserList UsersToRoomsChartBuilder::visibleUsers()
{
    UserEngine *users = m_engine->userEngine();
    UserList visible;
    if (users->findUserByUserId(m_targetUserId).isAdmin()) {
        visible = users->selectAllUsers();
    } else {
        UserToRoomRelationEngine *relations = m_engine->userToRoomRelationEngine();
        const FlatSet<qint64> roomIds = relations->roomIdsByUserId(m_targetUserId);
        QVector<qint64> userIds;
        for (qint64 roomId : roomIds)
            userIds << relations->userIdsByRoomId(roomId).vector();
        for (qint64 roomId : roomIds)
            userIds << m_engine->textMessageEngine()->selectUserIdsWhoCreatedTextMessagesInRoom(roomId);
        // Members 5 and 7 plus authors 7 and 9 give 5, 7, 7, 9; the set drops the repeat, so each
        // user is asked for once.
        visible = users->selectUsersByUserIds(FlatSet<qint64>(userIds).vector());
    }
    const User target = users->findUserByUserId(m_targetUserId);
    // A missing target is logged and not appended, so no null user gets into the list from here.
    if (target.isNull())
        qCritical() << userNotFoundText(m_targetUserId);
    else
        visible << target;
    // The target may be in the list already, as a member of his rooms or among all users; this
    // removes the second entry.
    return visible.uniqueByUserId();
}
