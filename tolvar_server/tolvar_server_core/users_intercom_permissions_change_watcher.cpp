/*
 * Filters the intercom summaries of sessions again when an engine event may have changed what
 * their users are allowed to do. The event type decides how far this reaches: one user's sessions
 * for a membership change, those of a room's users for a room change, and every session for a
 * server-wide change of intercom rights. The result goes back through the session's setter, whose
 * signal the pool passes on to its listeners.
 */
#include "tolvar_server_core/users_intercom_permissions_change_watcher.h"

#include "engine/engine.h"
#include "engine/engine_events.h"
#include "permission_watchers/filter_user_intercom_summary_by_permissions.h"
#include "tolvar_server_core/user_session_pool.h"

namespace {

// Compares just the five intercom rights, so permissions that differ in other ways still count as
// the same.
bool sameIntercomRights(const RoomPermissions &a, const RoomPermissions &b)
{
    return a.canUseIntercom() == b.canUseIntercom() && a.canIntercomListen() == b.canIntercomListen()
           && a.canIntercomTalk() == b.canIntercomTalk() && a.canIntercomWatchVideo() == b.canIntercomWatchVideo()
           && a.canIntercomStreamVideo() == b.canIntercomStreamVideo();
}

// Public and private rooms have separate basic permissions, and a change in either is enough.
bool intercomRightsChanged(const ServerPropertyChangedEngineEvent &event)
{
    const ServerProperty &now = event.serverProperty();
    const ServerProperty &old = event.oldServerProperty();
    return !sameIntercomRights(now.toBasicPublicRoomPermissions(), old.toBasicPublicRoomPermissions())
           || !sameIntercomRights(now.toBasicPrivateRoomPermissions(), old.toBasicPrivateRoomPermissions());
}

} // namespace

UsersIntercomPermissionsChangeWatcher::UsersIntercomPermissionsChangeWatcher(Engine *engine,
                                                                             UserSessionPool *userSessionPool,
                                                                             QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_userSessionPool(userSessionPool)
{
    connect(m_engine, &Engine::engineEvent, this, &UsersIntercomPermissionsChangeWatcher::onEngineEvent);
}

void UsersIntercomPermissionsChangeWatcher::onEngineEvent(const EngineEvent &event)
{
    const UserSessionPool *pool = m_userSessionPool;
    UserSessionList sessions;
    // Each case casts the event to the class its type names, so label and cast must be changed
    // together.
    switch (event.type().value()) {
    case EngineEventType::UserToRoomRelationCreatedEngineEvent:
        sessions =
            pool->userSessionsByUserId(static_cast<const UserToRoomRelationCreatedEngineEvent &>(event).userId());
        break;
    case EngineEventType::UserToRoomRelationUpdatedEngineEvent:
        sessions =
            pool->userSessionsByUserId(static_cast<const UserToRoomRelationUpdatedEngineEvent &>(event).userId());
        break;
    // A removed member must stop talking into the room, and the room's own
    // permissions may withdraw intercom from its members: both cut the
    // summaries as a new relation does.
    case EngineEventType::UserToRoomRelationDeletedEngineEvent:
        sessions =
            pool->userSessionsByUserId(static_cast<const UserToRoomRelationDeletedEngineEvent &>(event).userId());
        break;
    case EngineEventType::RoomUpdatedEngineEvent:
        // The users are those the engine lists for the room now, and a session is returned once.
        sessions = pool->userSessionsByRoomIds({static_cast<const RoomUpdatedEngineEvent &>(event).roomId()});
        break;
    case EngineEventType::ServerPropertyChangedEngineEvent:
        // A server property change can concern any user, so all sessions are filtered again only
        // if an intercom right differs. A change to some other property ends here.
        if (!intercomRightsChanged(static_cast<const ServerPropertyChangedEngineEvent &>(event)))
            return;
        sessions = pool->userSessions();
        break;
    default:
        return;
    }
    // The setter signals at once, from inside the loop; the list is a local copy, so changes to
    // the pool's indexes do not disturb the iteration.
    for (UserSession *session : sessions) {
        // The session stores only a summary that differs.
        session->setUserIntercomSummary(
            filterUserIntercomSummaryByPermissions(m_engine, session->userIntercomSummary()));
    }
}
