/*
 * Stores User objects as rows of table USER and rebuilds them from it. Writes bind the fields to
 * numbered placeholders, reads turn each row into a User through readUser, and both run on
 * statements obtained from the shared DaoImplNeeds. init creates the table and has to run before
 * the other statements.
 */
#include "storage/storage_impl/src/impl/user_dao_impl.h"

#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_list.h"
#include "storage/storage_impl/src/impl/create_table_statements.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/entity_id_counter_dao_impl.h"

#include <QVariant>

// SELECT * returns the columns in the table's own order and they are read here by number. A column
// put between numbers 3 and 4 would be read as the boolean and shift those after it, with no error
// raised. A NULL becomes 0, false or an empty value.
User storage_impl::readUser(const QSqlQuery &query)
{
    return User(query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                UserStatus::fromInt(query.value(3).toInt()), query.value(4).toBool(),
                UserProperties::fromByteArray(query.value(5).toByteArray()), query.value(6).toLongLong(),
                query.value(7).toLongLong());
}

storage_impl::UserDaoImpl::UserDaoImpl(DaoImplNeeds *daoImplNeeds)
    : m_daoImplNeeds(daoImplNeeds)
{
}

void storage_impl::UserDaoImpl::init()
{
    m_daoImplNeeds->execSqlQuery(QString::fromLatin1(CreateUserTable));
    // Serves findUserByUserName. It comes after the table statement because an index needs an
    // existing table.
    m_daoImplNeeds->createIndexesIfNotExists(QStringLiteral("USER"), {QStringLiteral("USER_NAME")});
}

// The id is taken before the insert: insertUser writes the id the User already carries and does
// not let SQLite assign one.
qint64 storage_impl::UserDaoImpl::nextUserId()
{
    return m_daoImplNeeds->entityIdCounterDao()->nextEntityId(EntityType::User);
}

namespace {

// USER_NAME to LAST_MODIFIED_UTC_MILLIS, in column order, from `first` on:
// the insert and the update name the same columns.
void bindColumnsAfterUserId(QSqlQuery *query, const User &user, int first)
{
    query->bindValue(first, user.userName());
    query->bindValue(first + 1, user.passwordHash());
    query->bindValue(first + 2, int(user.status().value()));
    query->bindValue(first + 3, user.isAdmin());
    query->bindValue(first + 4, user.properties().toByteArray());
    query->bindValue(first + 5, user.createdUtcMillis());
    query->bindValue(first + 6, user.lastModifiedUtcMillis());
}

} // namespace

void storage_impl::UserDaoImpl::insertUser(const User &user)
{
    QSqlQuery *query = m_daoImplNeeds->bound(
        "INSERT INTO USER (USER_ID, USER_NAME, PASSWORD_HASH, ACCOUNT_STATUS, IS_ADMIN, PROPERTIES, "
        "CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        user.userId());
    // Placeholders count from 0: the id took 0 above, so the other seven take 1 to 7.
    bindColumnsAfterUserId(query, user, 1);
    DaoImplNeeds::run(query, STORAGE_IMPL_SITE);
}

void storage_impl::UserDaoImpl::deleteUserByUserId(qint64 userId)
{
    m_daoImplNeeds->run("DELETE FROM USER WHERE USER_ID = ?", STORAGE_IMPL_SITE, userId);
}

// Rewrites every column but the id, so the caller passes a complete User; a field left at its
// default overwrites the stored value.
void storage_impl::UserDaoImpl::updateUser(const User &user)
{
    QSqlQuery *query = m_daoImplNeeds->preparedQuery(
        "UPDATE USER SET USER_NAME = ?, PASSWORD_HASH = ?, ACCOUNT_STATUS = ?, IS_ADMIN = ?, PROPERTIES = ?, "
        "CREATED_UTC_MILLIS = ?, LAST_MODIFIED_UTC_MILLIS = ? WHERE USER_ID = ?");
    bindColumnsAfterUserId(query, user, 0);
    // The seven columns took placeholders 0 to 6, which leaves 7 for the id in the WHERE clause.
    query->bindValue(7, user.userId());
    DaoImplNeeds::run(query, STORAGE_IMPL_SITE);
}

User storage_impl::UserDaoImpl::findUserByUserId(qint64 userId)
{
    return m_daoImplNeeds->readOne<User>("SELECT * FROM USER WHERE USER_ID = ?", STORAGE_IMPL_SITE, readUser, userId);
}

User storage_impl::UserDaoImpl::findUserByUserName(const QString &userName)
{
    return m_daoImplNeeds->readOne<User>("SELECT * FROM USER WHERE USER_NAME = ?", STORAGE_IMPL_SITE, readUser,
                                         userName);
}

// Without ORDER BY the order of the rows is not defined.
UserList storage_impl::UserDaoImpl::selectAllUsers()
{
    return m_daoImplNeeds->readAll<UserList>("SELECT * FROM USER", STORAGE_IMPL_SITE, readUser);
}
