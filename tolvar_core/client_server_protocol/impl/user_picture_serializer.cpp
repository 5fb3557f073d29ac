/*
 * Converts a user picture to and from five positional ArgList elements. The two lambdas mirror
 * each other, so their element order and types must change together. The image bytes pass through
 * untouched, while the properties travel as a nested byte form of their own.
 */
#include "client_server_protocol/impl/user_picture_serializer.h"

#include "client_server_protocol/impl/entity_form.h"

namespace client_server_protocol_impl {

bool UserPictureSerializer::fromByteArray(const QByteArray &bytes, UserPicture *out)
{
    return TOLVAR_REPORTED(readEntity(bytes, out, [](ArgReader &reader) {
        const qint64 userId = reader.readInt64();
        const QByteArray imageData = reader.readByteArray();
        const QByteArray properties = reader.readByteArray();
        const qint64 createdUtcMillis = reader.readInt64();
        const qint64 lastModifiedUtcMillis = reader.readInt64();
        // Properties are decoded here, after the five reads, and fromByteArray returns them
        // directly, so this call has no failure result to pass on.
        return [=] {
            return UserPicture(userId, imageData, UserPictureProperties::fromByteArray(properties), createdUtcMillis,
                               lastModifiedUtcMillis);
        };
    }));
}

QByteArray UserPictureSerializer::toByteArray(const UserPicture &userPicture)
{
    return writeEntity(userPicture, [&](ArgList &args) {
        args.appendInt64(userPicture.userId());
        args.appendByteArray(userPicture.imageData());
        args.appendByteArray(userPicture.properties().toByteArray());
        args.appendInt64(userPicture.createdUtcMillis());
        args.appendInt64(userPicture.lastModifiedUtcMillis());
    });
}

} // namespace client_server_protocol_impl
