/*
 * Reads import records singly or as a list, and writes lists by asking each record for its own
 * bytes. The element order read here is set by UserToImport::toByteArray, so the two must change
 * together.
 */
#include "client_server_protocol/impl/user_to_import_serializer.h"

#include "client_server_protocol/impl/entity_form.h"

namespace client_server_protocol_impl {

bool UserToImportSerializer::fromByteArray(const QByteArray &bytes, UserToImport *out)
{
    const EntityRead read = readEntity(bytes, out, [](ArgReader &reader) {
        const QString userName = reader.readString();
        const QString password = reader.readString();
        const qint8 status = reader.readInt8();
        const bool isAdmin = reader.readBool();
        const QByteArray properties = reader.readByteArray();
        const QVector<qint64> roomIdsToJoin = reader.readInt64Vector();
        const QVector<qint64> roomIdsToModerate = reader.readInt64Vector();
        return [=] {
            return UserToImport(userName, password, UserStatus::fromInt(status), isAdmin,
                                UserProperties::fromByteArray(properties), roomIdsToJoin, roomIdsToModerate);
        };
    });
    // Not wrapped in TOLVAR_REPORTED, unlike the readers of the other entities: only the ok flag
    // leaves, and the rest of the read result is dropped.
    return read.ok;
}

bool UserToImportSerializer::fromByteArray(const QByteArray &bytes, UserToImportList *out)
{
    return readEntityList(bytes, out, &UserToImportSerializer::fromByteArray).ok;
}

QByteArray UserToImportSerializer::toByteArray(const UserToImportList &usersToImport)
{
    ArgList args;
    // A null record adds an empty element instead of being skipped, so element positions match
    // list positions.
    for (const UserToImport &userToImport : usersToImport)
        args.appendByteArray(userToImport.toByteArray());
    return args.toByteArray();
}

} // namespace client_server_protocol_impl
