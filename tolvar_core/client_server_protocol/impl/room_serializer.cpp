#include "client_server_protocol/impl/room_serializer.h"

#include <QtDebug>

#include "client_server_protocol/impl/entity_list_form.h"
#include "vudov_core/arg_list.h"
#include "vudov_core/arg_reader.h"

namespace client_server_protocol_impl {

bool RoomSerializer::fromByteArray(const QByteArray &bytes, Room *out)
{
    if (bytes.isEmpty()) {
        *out = Room();
        return true;
    }
    ArgReader reader(bytes);
    const qint64 roomId = reader.readInt64();
    const qint8 roomType = reader.readInt8();
    const QString roomName = reader.readString();
    const QByteArray properties = reader.readByteArray();
    const qint64 createdUtcMillis = reader.readInt64();
    const qint64 lastModifiedUtcMillis = reader.readInt64();
    if (reader.hasError()) {
        qCritical().noquote() << reader.errorText();
        return false;
    }
    *out = Room(roomId, RoomType::fromInt(roomType), roomName, RoomProperties::fromByteArray(properties),
                createdUtcMillis, lastModifiedUtcMillis);
    return true;
}

QByteArray RoomSerializer::toByteArray(const Room &room)
{
    if (room.isNull())
        return QByteArray();
    ArgList args;
    args.appendInt64(room.roomId());
    args.appendInt8(room.roomType().value());
    args.appendString(room.roomName());
    args.appendByteArray(room.properties().toByteArray());
    args.appendInt64(room.createdUtcMillis());
    args.appendInt64(room.lastModifiedUtcMillis());
    return args.toByteArray();
}

bool RoomSerializer::fromByteArray(const QByteArray &bytes, RoomList *out)
{
    const EntityListRead read = readEntityList(bytes, out, &RoomSerializer::fromByteArray);
    if (!read.readerError.isEmpty())
        qCritical().noquote() << read.readerError;
    return read.ok;
}

QByteArray RoomSerializer::toByteArray(const RoomList &rooms)
{
    return writeEntityList(rooms, &RoomSerializer::toByteArray);
}

} // namespace client_server_protocol_impl
