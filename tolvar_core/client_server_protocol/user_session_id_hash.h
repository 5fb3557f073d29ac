#pragma once

#include <QByteArray>

namespace client_server_protocol {

// The 16-byte name of a user session wherever its id must not be shown
// (session records and messages, UDP datagrams): the first 16 bytes of the
// SHA-1 digest of the id.
QByteArray userSessionIdHash(const QByteArray &userSessionId);

} // namespace client_server_protocol
