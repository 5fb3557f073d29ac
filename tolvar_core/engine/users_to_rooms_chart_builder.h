#pragma once

#include <QtGlobal>

#include "persistent_data_entities/user_list.h"
#include "persistent_data_entities/users_to_rooms_chart.h"

class Engine;

// The users and rooms one user may see, with their last-change times and
// the rooms' memberships. Reads only; runs on the main thread, and only the
// finished chart goes to another thread.
class UsersToRoomsChartBuilder {
public:
    UsersToRoomsChartBuilder(qint64 targetUserId, Engine *engine);

    // Empty for a target without user.
    UsersToRoomsChart build();

private:
    // An administrator sees every user; anyone else the members of his rooms
    // and every author in them, those who left included. Always himself.
    UserList visibleUsers();

    qint64 m_targetUserId;
    Engine *m_engine;
};
