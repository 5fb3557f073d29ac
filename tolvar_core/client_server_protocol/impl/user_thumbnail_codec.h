#pragma once

#include <QByteArray>
#include <QMap>

#include "client_server_protocol/impl/wire_codecs.h"

namespace client_server_protocol_impl {

using UserThumbnailMap = QMap<qint64, QByteArray>;

namespace wire {

// A map of user id to thumbnail: an Int32 count N, then N pairs of Int64 id
// and ByteArray thumbnail, written in ascending id. A count of zero or less is
// an empty map. The pairs are read one by one and never reserved from N, so a
// count larger than the list fails at the first missing element; a repeated id
// keeps its last thumbnail.
struct UserThumbnailPairs : DefaultText {
    using Value = UserThumbnailMap;
    static Value initial() { return Value(); }
    static bool read(ArgCursor &cursor, Value *value)
    {
        const ArgList &args = cursor.args();
        qint32 count = 0;
        if (!args.getInt32(cursor.index(), &count))
            return false;
        cursor.advance(1);
        Value thumbnails;
        for (qint32 i = 0; i < count; ++i) {
            qint64 userId = 0;
            QByteArray thumbnail;
            if (!args.getInt64(cursor.index(), &userId) || !args.getByteArray(cursor.index() + 1, &thumbnail))
                return false;
            cursor.advance(2);
            thumbnails.insert(userId, thumbnail);
        }
        *value = thumbnails;
        return true;
    }
    static void write(ArgList &args, const Value &value)
    {
        args.appendInt32(value.size());
        for (auto it = value.cbegin(); it != value.cend(); ++it) {
            args.appendInt64(it.key());
            args.appendByteArray(it.value());
        }
    }
};

} // namespace wire
} // namespace client_server_protocol_impl
