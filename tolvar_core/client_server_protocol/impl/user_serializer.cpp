#include "client_server_protocol/impl/user_serializer.h"

#include <QtDebug>

#include "client_server_protocol/impl/entity_list_form.h"
#include "vudov_core/arg_list.h"
#include "vudov_core/arg_reader.h"

namespace client_server_protocol_impl {

bool UserSerializer::fromByteArray(const QByteArray &bytes, User *out)
{
    if (bytes.isEmpty()) {
        *out = User();
        return true;
    }
    ArgReader reader(bytes);
    const qint64 userId = reader.readInt64();
    const QString userName = reader.readString();
    const QString passwordHash = reader.readString();
    const qint8 status = reader.readInt8();
    const bool isAdmin = reader.readBool();
    const QByteArray properties = reader.readByteArray();
    const qint64 createdUtcMillis = reader.readInt64();
    const qint64 lastModifiedUtcMillis = reader.readInt64();
    if (reader.hasError()) {
        qCritical().noquote() << reader.errorText();
        return false;
    }
    *out = User(userId, userName, passwordHash, UserStatus::fromInt(status), isAdmin,
                UserProperties::fromByteArray(properties), createdUtcMillis, lastModifiedUtcMillis);
    return true;
}

QByteArray UserSerializer::toByteArray(const User &user)
{
    if (user.isNull())
        return QByteArray();
    ArgList args;
    args.appendInt64(user.userId());
    args.appendString(user.userName());
    // Here and not only in the handlers, so that no message can forget it.
    args.appendString(QString());
    args.appendInt8(user.status().value());
    args.appendBool(user.isAdmin());
    args.appendByteArray(user.properties().toByteArray());
    args.appendInt64(user.createdUtcMillis());
    args.appendInt64(user.lastModifiedUtcMillis());
    return args.toByteArray();
}

bool UserSerializer::fromByteArray(const QByteArray &bytes, UserList *out)
{
    const EntityListRead read = readEntityList(bytes, out, &UserSerializer::fromByteArray);
    if (!read.readerError.isEmpty())
        qCritical().noquote() << read.readerError;
    return read.ok;
}

QByteArray UserSerializer::toByteArray(const UserList &users)
{
    return writeEntityList(users, &UserSerializer::toByteArray);
}

} // namespace client_server_protocol_impl
