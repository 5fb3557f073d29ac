#pragma once

#include <QtGlobal>

#include "persistent_data_entities/global_permissions.h"
#include "persistent_data_entities/room_permissions.h"

class Engine;

// A user's rights with every layer applied: each flag Denied or Granted.

// Basic global permissions, then the user's own; a missing user has none.
GlobalPermissions effectiveGlobalPermissions(qint64 userId, Engine *engine);

// Nothing for a non-member, everything for an active administrator who is a
// member; a private room takes its basic set alone, a public room adds the
// room's restrict-only layer and the user's own layer for a non-moderator.
RoomPermissions effectiveRoomPermissions(qint64 userId, qint64 roomId, Engine *engine);

// Inherited flags become Denied; then a refused right takes the rights that
// build on it along.
RoomPermissions resolveRoomPermissions(const RoomPermissions &permissions);
