/*
 * Derives a session's public name from its id by hashing and shortening.
 */
#include "client_server_protocol/user_session_id_hash.h"

#include <QCryptographicHash>

namespace {
constexpr int HashLength = 16;
} // namespace

QByteArray client_server_protocol::userSessionIdHash(const QByteArray &userSessionId)
{
    // SHA-1 gives 20 bytes, of which the last 4 are dropped; an empty id also yields 16 bytes.
    return QCryptographicHash::hash(userSessionId, QCryptographicHash::Sha1).left(HashLength);
}
