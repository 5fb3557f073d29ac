/*
 * Supplies the field order of a room to the shared entity reader and writer, which handle the
 * surrounding form. The reading and writing lambdas must list the same fields in the same order
 * and with the same widths.
 */
#include "client_server_protocol/impl/room_serializer.h"

#include "client_server_protocol/impl/entity_form.h"

namespace client_server_protocol_impl {

bool RoomSerializer::fromByteArray(const QByteArray &bytes, Room *out)
{
    return TOLVAR_REPORTED(readEntity(bytes, out, [](ArgReader &reader) {
        // Each field is read into its own local because C++ does not fix the order in which
        // constructor arguments are evaluated.
        const qint64 roomId = reader.readInt64();
        const qint8 roomType = reader.readInt8();
        const QString roomName = reader.readString();
        const QByteArray properties = reader.readByteArray();
        const qint64 createdUtcMillis = reader.readInt64();
        const qint64 lastModifiedUtcMillis = reader.readInt64();
        // Captures by value, since the locals are gone once the outer lambda returns.
        return [=] {
            return Room(roomId, RoomType::fromInt(roomType), roomName, RoomProperties::fromByteArray(properties),
                        createdUtcMillis, lastModifiedUtcMillis);
        };
    }));
}

QByteArray RoomSerializer::toByteArray(const Room &room)
{
    return writeEntity(room, [&](ArgList &args) {
        args.appendInt64(room.roomId());
        args.appendInt8(room.roomType().value());
        args.appendString(room.roomName());
        args.appendByteArray(room.properties().toByteArray());
        args.appendInt64(room.createdUtcMillis());
        args.appendInt64(room.lastModifiedUtcMillis());
    });
}

TOLVAR_DEFINE_ENTITY_LIST_READER(RoomSerializer, RoomList)
TOLVAR_DEFINE_ENTITY_LIST_WRITER(RoomSerializer, RoomList)

} // namespace client_server_protocol_impl
