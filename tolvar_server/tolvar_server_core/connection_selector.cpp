/*
 * Turns session, user and room ids into the list of connections an event goes to. Each selection
 * ends at the connection pool's newest binding of a session, so an older connection bound to the
 * same session is passed over. The user, room and mutual-room selections all run through
 * appendByUserIds, which walks the ids, then the sessions of each user, and appends to one list;
 * the engine only supplies the ids. A session without a connection adds nothing, so a result may
 * well be empty.
 */
#include "tolvar_server_core/connection_selector.h"

#include "engine/engine.h"
#include "engine/user_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "persistent_data_entities/flat_set.h"
#include "persistent_data_entities/user_list.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/user_session_pool.h"

#include <QSet>

#include <algorithm>
#include <functional>

namespace {

// Whether an id comes twice; strictly ascending ids (a room's, a sorted
// set's) are told without a copy.
bool hasRepeatedIds(const QVector<qint64> &ids)
{
    // Looks for a neighbour pair whose left id is not below the right one. 3, 5, 9 has none and is
    // done here; 3, 9, 5 has one, goes on to the sort and turns out to repeat nothing; 5, 5 goes
    // on and is reported.
    if (std::adjacent_find(ids.cbegin(), ids.cend(), std::greater_equal<qint64>()) == ids.cend())
        return false;
    QVector<qint64> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.cbegin(), sorted.cend()) != sorted.cend();
}

} // namespace

ConnectionList ConnectionSelector::byUserSessionId(const QByteArray &userSessionId) const
{
    ConnectionList result;
    // An id the session pool does not know gives an empty list, even if the connection pool still
    // has a binding under it.
    if (m_userSessionPool->userSessionById(userSessionId) == nullptr)
        return result;
    if (Connection *connection = m_connectionPool->currentConnectionByUserSessionId(userSessionId))
        result.append(connection);
    return result;
}

ConnectionList ConnectionSelector::ofAllUserSessions() const
{
    ConnectionList result;
    for (UserSession *session : m_userSessionPool->userSessions()) {
        if (Connection *connection = m_connectionPool->currentConnectionByUserSessionId(session->userSessionId()))
            result.append(connection);
    }
    return result;
}

ConnectionList ConnectionSelector::byUserId(qint64 userId) const
{
    ConnectionList result;
    appendByUserIds({userId}, &result);
    return result;
}

ConnectionList ConnectionSelector::byUserIds(const QVector<qint64> &userIds) const
{
    ConnectionList result;
    appendByUserIds(userIds, &result);
    return result;
}

void ConnectionSelector::appendByUserIds(const QVector<qint64> &userIds, ConnectionList *out) const
{
    // A session belongs to one user and the pool indexes a connection under
    // one session, so distinct users give distinct connections: only a
    // repeated id needs the check.
    QSet<qint64> taken;
    // For 7, 4, 7 the second 7 is skipped and the order stays 7, 4. The check covers the ids of
    // this call alone, not what *out already holds.
    const bool checksRepeats = hasRepeatedIds(userIds);
    // Room for one connection per id; users with several sessions may take more.
    out->reserve(out->size() + userIds.size());
    // One list for the sessions of every user in turn.
    UserSessionList sessions;
    for (qint64 userId : userIds) {
        if (checksRepeats) {
            if (taken.contains(userId))
                continue;
            taken.insert(userId);
        }
        // The next call appends, so the sessions of the previous user have to go first or their
        // connections would be listed again.
        sessions.erase(sessions.begin(), sessions.end());
        m_userSessionPool->appendUserSessionsByUserId(userId, &sessions);
        for (UserSession *session : qAsConst(sessions)) {
            if (Connection *connection = m_connectionPool->currentConnectionByUserSessionId(session->userSessionId()))
                out->append(connection);
        }
    }
}

ConnectionList ConnectionSelector::byRoomId(qint64 roomId) const
{
    return byUserIds(m_engine->userEngine()->userIdsByRoomId(roomId).vector());
}

ConnectionList ConnectionSelector::byUsersWithMutualRooms(qint64 userId) const
{
    return byUserIds(m_engine->userToRoomRelationEngine()->userIdsByMutualRooms(userId).vector());
}

ConnectionList ConnectionSelector::byUsersWithMutualRoomsAndAdmins(qint64 userId) const
{
    Engine *engine = m_engine;
    QVector<qint64> userIds = engine->userToRoomRelationEngine()->userIdsByMutualRooms(userId).vector();
    // An administrator who shares a room now comes twice. unique() drops only neighbours, hence
    // the sort before it: 2, 5, 9 and 5, 1 become 1, 2, 5, 9. The ascending result also spares
    // hasRepeatedIds its copy.
    userIds += engine->userEngine()->selectAllUsers().filterByIsAdmin(true).userIds();
    std::sort(userIds.begin(), userIds.end());
    userIds.erase(std::unique(userIds.begin(), userIds.end()), userIds.end());
    return byUserIds(userIds);
}
