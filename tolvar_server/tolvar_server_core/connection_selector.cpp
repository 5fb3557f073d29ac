#include "tolvar_server_core/connection_selector.h"

#include "engine/engine.h"
#include "engine/user_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "persistent_data_entities/flat_set.h"
#include "persistent_data_entities/user_list.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/tolvar_server.h"
#include "tolvar_server_core/user_session_pool.h"

#include <QSet>

#include <algorithm>

ConnectionList ConnectionSelector::byUserSessionId(const QByteArray &userSessionId) const
{
    ConnectionList result;
    if (m_server->userSessionPool()->userSessionById(userSessionId) == nullptr)
        return result;
    const ConnectionList connections = m_server->connectionPool()->connectionsByUserSessionId(userSessionId);
    if (!connections.isEmpty())
        result.append(connections.first());
    return result;
}

ConnectionList ConnectionSelector::ofAllUserSessions() const
{
    ConnectionList result;
    for (UserSession *session : m_server->userSessionPool()->userSessions())
        result += byUserSessionId(session->userSessionId());
    return result;
}

ConnectionList ConnectionSelector::byUserId(qint64 userId) const
{
    ConnectionList result;
    for (UserSession *session : m_server->userSessionPool()->userSessionsByUserId(userId))
        result += byUserSessionId(session->userSessionId());
    return result;
}

ConnectionList ConnectionSelector::byUserIds(const QVector<qint64> &userIds) const
{
    ConnectionList result;
    QSet<Connection *> taken;
    for (qint64 userId : userIds) {
        for (Connection *connection : byUserId(userId)) {
            if (!taken.contains(connection)) {
                taken.insert(connection);
                result.append(connection);
            }
        }
    }
    return result;
}

ConnectionList ConnectionSelector::byRoomId(qint64 roomId) const
{
    return byUserIds(m_server->engine()->userEngine()->userIdsByRoomId(roomId).vector());
}

ConnectionList ConnectionSelector::byUsersWithMutualRooms(qint64 userId) const
{
    return byUserIds(m_server->engine()->userToRoomRelationEngine()->userIdsByMutualRooms(userId).vector());
}

ConnectionList ConnectionSelector::byUsersWithMutualRoomsAndAdmins(qint64 userId) const
{
    Engine *engine = m_server->engine();
    QVector<qint64> userIds = engine->userToRoomRelationEngine()->userIdsByMutualRooms(userId).vector();
    userIds += engine->userEngine()->selectAllUsers().filterByIsAdmin(true).userIds();
    std::sort(userIds.begin(), userIds.end());
    userIds.erase(std::unique(userIds.begin(), userIds.end()), userIds.end());
    return byUserIds(userIds);
}
