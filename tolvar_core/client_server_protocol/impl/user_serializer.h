#pragma once

#include <QByteArray>

#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_list.h"

namespace client_server_protocol_impl {

// The byte form of users in messages: empty bytes for the null user, else an
// ArgList [Int64 id, String user name, String password hash, Int8 status, Bool
// admin, ByteArray properties, Int64 created, Int64 last modified]; a list is
// one ByteArray element per user.
//
// Password hashes never leave the server: the writers put an empty String
// where the hash stands, whatever the User holds. The readers take the
// element as it comes.
class UserSerializer {
public:
    // On failure the readers log the reader's error, give false and leave
    // *out as it was.
    static bool fromByteArray(const QByteArray &bytes, User *out);
    static QByteArray toByteArray(const User &user);
    static bool fromByteArray(const QByteArray &bytes, UserList *out);
    static QByteArray toByteArray(const UserList &users);
};

} // namespace client_server_protocol_impl
