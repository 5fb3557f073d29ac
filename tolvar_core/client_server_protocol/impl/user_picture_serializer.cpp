#include "client_server_protocol/impl/user_picture_serializer.h"

#include <QtDebug>

#include "vudov_core/arg_list.h"
#include "vudov_core/arg_reader.h"

namespace client_server_protocol_impl {

bool UserPictureSerializer::fromByteArray(const QByteArray &bytes, UserPicture *out)
{
    if (bytes.isEmpty()) {
        *out = UserPicture();
        return true;
    }
    ArgReader reader(bytes);
    const qint64 userId = reader.readInt64();
    const QByteArray imageData = reader.readByteArray();
    const QByteArray properties = reader.readByteArray();
    const qint64 createdUtcMillis = reader.readInt64();
    const qint64 lastModifiedUtcMillis = reader.readInt64();
    if (reader.hasError()) {
        qCritical().noquote() << reader.errorText();
        return false;
    }
    *out = UserPicture(userId, imageData, UserPictureProperties::fromByteArray(properties), createdUtcMillis,
                       lastModifiedUtcMillis);
    return true;
}

QByteArray UserPictureSerializer::toByteArray(const UserPicture &userPicture)
{
    if (userPicture.isNull())
        return QByteArray();
    ArgList args;
    args.appendInt64(userPicture.userId());
    args.appendByteArray(userPicture.imageData());
    args.appendByteArray(userPicture.properties().toByteArray());
    args.appendInt64(userPicture.createdUtcMillis());
    args.appendInt64(userPicture.lastModifiedUtcMillis());
    return args.toByteArray();
}

} // namespace client_server_protocol_impl
