#pragma once

#include <QByteArray>

#include "persistent_data_entities/room.h"
#include "persistent_data_entities/room_list.h"

namespace client_server_protocol_impl {

// The byte form of rooms in messages: empty bytes for the null room, else an
// ArgList [Int64 id, Int8 type, String name, ByteArray properties, Int64
// created, Int64 last modified]; a list is one ByteArray element per room.
class RoomSerializer {
public:
    // On failure the readers log the reader's error, give false and leave
    // *out as it was.
    static bool fromByteArray(const QByteArray &bytes, Room *out);
    static QByteArray toByteArray(const Room &room);
    static bool fromByteArray(const QByteArray &bytes, RoomList *out);
    static QByteArray toByteArray(const RoomList &rooms);
};

} // namespace client_server_protocol_impl
