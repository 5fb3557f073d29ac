/*
 * Reacts to the engine's events: when a server property change turns the basic permission to
 * change passwords to Denied, it rewrites, through the user engine, those users who were forced to
 * change theirs.
 */
#include "tolvar_server_core/can_users_change_password_change_watcher.h"

#include "engine/engine.h"
#include "engine/engine_events.h"
#include "engine/user_engine.h"

#include <QDateTime>

CanUsersChangePasswordChangeWatcher::CanUsersChangePasswordChangeWatcher(Engine *engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
{
    connect(m_engine, &Engine::engineEvent, this, &CanUsersChangePasswordChangeWatcher::onEngineEvent);
}

void CanUsersChangePasswordChangeWatcher::onEngineEvent(const EngineEvent &event)
{
    if (event.type() != EngineEventType::ServerPropertyChangedEngineEvent)
        return;
    const auto &changed = static_cast<const ServerPropertyChangedEngineEvent &>(event);
    const PermissionState now = changed.serverProperty().toBasicGlobalPermissions().canChangePassword();
    const PermissionState old = changed.oldServerProperty().toBasicGlobalPermissions().canChangePassword();
    // Denied before and after, as when another part of the property changed, also ends here and
    // spares the walk over all users.
    if (now == old || now != PermissionState::Denied)
        return;
    UserEngine *users = m_engine->userEngine();
    for (const User &user : users->selectAllUsers()) {
        if (!user.properties().isUserForcedToChangeItsPassword())
            continue;
        UserProperties properties = user.properties();
        properties.setIsUserForcedToChangeItsPassword(false);
        // A whole User is passed: all but the properties and the last argument is carried over as
        // read.
        users->updateUser(User(user.userId(), user.userName(), user.passwordHash(), user.status(), user.isAdmin(),
                               properties, user.createdUtcMillis(), QDateTime::currentMSecsSinceEpoch()));
    }
}
