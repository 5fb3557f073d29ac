/*
 * Builds an import record and writes it as seven positional ArgList elements. The matching reader
 * is in UserToImportSerializer and must follow the same order.
 */
#include "client_server_protocol/impl/user_to_import.h"

#include "client_server_protocol/impl/entity_form.h"

namespace client_server_protocol_impl {

// Clears m_isNull whatever the arguments hold, so a record with an empty user name still counts as
// a user; a default-constructed one stays null.
UserToImport::UserToImport(const QString &userName, const QString &password, UserStatus status, bool isAdmin,
                           const UserProperties &properties, const QVector<qint64> &roomIdsToJoin,
                           const QVector<qint64> &roomIdsToModerate)
    : m_isNull(false)
    , m_userName(userName)
    , m_password(password)
    , m_status(status)
    , m_isAdmin(isAdmin)
    , m_properties(properties)
    , m_roomIdsToJoin(roomIdsToJoin)
    , m_roomIdsToModerate(roomIdsToModerate)
{
}

QByteArray UserToImport::toByteArray() const
{
    return writeEntity(*this, [&](ArgList &args) {
        args.appendString(m_userName);
        args.appendString(m_password);
        args.appendInt8(m_status.value());
        args.appendBool(m_isAdmin);
        args.appendByteArray(m_properties.toByteArray());
        args.appendInt64Vector(m_roomIdsToJoin);
        args.appendInt64Vector(m_roomIdsToModerate);
    });
}

} // namespace client_server_protocol_impl
