/*
 * Converts users to and from eight positional ArgList elements, with macros supplying the list
 * overloads. The round trip is deliberately not symmetric: the writer ignores the password hash of
 * the User it is given, so a user written here and read back does not carry it.
 */
#include "client_server_protocol/impl/user_serializer.h"

#include "client_server_protocol/impl/entity_form.h"

namespace client_server_protocol_impl {

bool UserSerializer::fromByteArray(const QByteArray &bytes, User *out)
{
    return TOLVAR_REPORTED(readEntity(bytes, out, [](ArgReader &reader) {
        const qint64 userId = reader.readInt64();
        const QString userName = reader.readString();
        // The writer fills this element without looking at the user, but it must still be read:
        // skipping it would make the next read, an Int8, meet a String.
        const QString passwordHash = reader.readString();
        // Kept as the raw number until the closure below maps it with fromInt.
        const qint8 status = reader.readInt8();
        const bool isAdmin = reader.readBool();
        const QByteArray properties = reader.readByteArray();
        const qint64 createdUtcMillis = reader.readInt64();
        const qint64 lastModifiedUtcMillis = reader.readInt64();
        return [=] {
            return User(userId, userName, passwordHash, UserStatus::fromInt(status), isAdmin,
                        UserProperties::fromByteArray(properties), createdUtcMillis, lastModifiedUtcMillis);
        };
    }));
}

QByteArray UserSerializer::toByteArray(const User &user)
{
    return writeEntity(user, [&](ArgList &args) {
        args.appendInt64(user.userId());
        args.appendString(user.userName());
        // Here and not only in the handlers, so that no message can forget it.
        args.appendString(QString());
        args.appendInt8(user.status().value());
        args.appendBool(user.isAdmin());
        args.appendByteArray(user.properties().toByteArray());
        args.appendInt64(user.createdUtcMillis());
        args.appendInt64(user.lastModifiedUtcMillis());
    });
}

TOLVAR_DEFINE_ENTITY_LIST_READER(UserSerializer, UserList)
TOLVAR_DEFINE_ENTITY_LIST_WRITER(UserSerializer, UserList)

} // namespace client_server_protocol_impl
