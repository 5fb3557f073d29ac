#pragma once

#include <QByteArray>

#include "persistent_data_entities/user_picture.h"

namespace client_server_protocol_impl {

// The byte form of a user picture in messages: empty bytes for the null
// picture, else an ArgList [Int64 user id, ByteArray image, ByteArray
// properties, Int64 created, Int64 last modified].
class UserPictureSerializer {
public:
    // On failure logs the reader's error, gives false and leaves *out as it was.
    static bool fromByteArray(const QByteArray &bytes, UserPicture *out);
    static QByteArray toByteArray(const UserPicture &userPicture);
};

} // namespace client_server_protocol_impl
