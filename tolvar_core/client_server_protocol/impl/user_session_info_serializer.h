#pragma once

#include <QByteArray>

#include "persistent_data_entities/user_session_info.h"

namespace client_server_protocol_impl {

// The byte form of a session's public record in messages: empty bytes for the
// null record, else an ArgList [ByteArray session id hash, Int64 created,
// UInt32 client IPv4 address (first octet highest), Int8 client system]; a
// list is one ByteArray element per record.
class UserSessionInfoSerializer {
public:
    // On failure the readers log the reader's error, give false and leave
    // *out as it was. An unknown client system takes ClientOsType's fallback.
    static bool fromByteArray(const QByteArray &bytes, UserSessionInfo *out);
    static QByteArray toByteArray(const UserSessionInfo &info);
    static bool fromByteArray(const QByteArray &bytes, UserSessionInfoList *out);
    static QByteArray toByteArray(const UserSessionInfoList &infos);
};

} // namespace client_server_protocol_impl
