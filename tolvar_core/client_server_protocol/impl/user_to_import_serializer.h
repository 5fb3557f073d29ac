#pragma once

#include <QByteArray>

#include "client_server_protocol/impl/user_to_import.h"

namespace client_server_protocol_impl {

// The byte form of an import list: an ArgList with one ByteArray element per
// record, each the record's own form (UserToImport::toByteArray).
//
// The records carry clear-text passwords, so the readers never log: a
// reader's error text or a list's text would show them. They report failure
// by their result alone and leave *out as it was.
class UserToImportSerializer {
public:
    // Empty bytes give the null record; a read record is not null.
    static bool fromByteArray(const QByteArray &bytes, UserToImport *out);
    static bool fromByteArray(const QByteArray &bytes, UserToImportList *out);
    static QByteArray toByteArray(const UserToImportList &usersToImport);
};

} // namespace client_server_protocol_impl
